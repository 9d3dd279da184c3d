// Whole pixels where something beneath SDL 1.2 scales the display surface to the window: with
// sdl12-compat, SDL 2's renderer fits it with its aspect kept but by any factor, so that in
// fullscreen on 1080 lines a pixel would be 4.22 wide. Linux's window asks for whole factors
// after every mode change; each platform's file says what that takes there.
#pragma once

// The largest whole multiple that fits, centred between black bars, from the next frame on.
void    KeepWholePixels();
