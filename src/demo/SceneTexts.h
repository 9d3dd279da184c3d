// Every text the scenes draw, exactly as drawn (leading spaces included).
#pragma once

extern const char *const birthdayTexts[2];      // the birthday scene
extern const char *const tutorialText;          // the tutorial
extern const char *const yoqText;               // the yoq text scene
extern const char *const greetings[16];         // the greetings, centred when drawn at x 80
extern const char *const credits[4];            // the credits
extern const char *const titleTexts[2];         // the title
extern const char *const titleBottomLine;       // the title
extern const char *const closingScroller;       // the closing scroller and the end
