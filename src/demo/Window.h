// The demo's window on the desktop: a whole multiple of the display's size with crisp square
// pixels, chosen before the first mode is set, and fullscreen on request. The display surface
// keeps the size of the mode string; sdl12-compat scales what is presented.
#pragma once

#include <SDL.h>

// The largest whole factor whose window of displaySize pixels square fits in 80 % of the
// desktop's height and width; at least 1, and 1 when the desktop's size is unknown (0 or less).
int     AutomaticScale( int desktopWidth, int desktopHeight, int displaySize );
// Before SDL_Init: nearest-neighbour scaling, unless the user has chosen a method.
void    AskForCrispPixels();
// After SDL_Init, before the first mode is set: the window scale of --scale (0 for automatic).
// Automatic leaves a scale the user has set in the environment, and is 1 on the dummy and
// offscreen drivers, which have no desktop to fit.
void    ChooseWindowScale( int scale, int displaySize );
// Fullscreen on or off; in fullscreen the picture is scaled to fit with its aspect kept.
void    ToggleFullscreen( SDL_Surface *display );
// F11, or Enter with Alt held.
bool    IsFullscreenToggle( const SDL_keysym &key );
