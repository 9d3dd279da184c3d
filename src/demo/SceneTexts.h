// Every text the scenes draw, exactly as drawn (leading spaces included).
#pragma once

extern const char *const birthdayTexts[2];      // positions 7-8
extern const char *const tutorialText;          // positions 12-14
extern const char *const yoqText;               // position 15
extern const char *const greetings[16];         // positions 9-11, centred when drawn at x 80
extern const char *const credits[4];            // positions 16-17
extern const char *const titleTexts[2];         // positions 18-19
extern const char *const titleBottomLine;       // positions 18-19
extern const char *const closingScroller;       // positions 20-25
