// The demo's window on the desktop: a whole multiple of the display's size with crisp square
// pixels, chosen before the first mode is set, and fullscreen on request. The display surface,
// which the demo draws on, keeps the size of the mode string; each platform's file of this
// interface makes the window around it (with sdl12-compat, which scales what is presented; on
// Windows, by scaling the picture into the window's own surface each frame).
#pragma once

#include <SDL.h>

// The largest whole factor whose window of displaySize pixels square fits in 80 % of the
// desktop's height and width; at least 1, and 1 when the desktop's size is unknown (0 or less).
int             AutomaticScale( int desktopWidth, int desktopHeight, int displaySize );
// True on SDL's dummy or offscreen video driver (src/diag/HeadlessDriver.h), which have no
// desktop to fit.
bool            OnHeadlessVideoDriver();
// F11, or Enter with Alt held.
bool            IsFullscreenToggle( const SDL_keysym &key );

// What else chooses the automatic scale where this window lives, for the usage: the end of
// --scale's explanation (continuing its sentence, with its own line break), or "".
const char *    WindowScaleUsageNote();

// Before SDL_Init: how the window is to present its pictures.
void            PrepareWindow();
// After SDL_Init: the display surface of the mode string (displaySize pixels square) in a window
// at the scale of --scale (0 for automatic), or null with the reason in SDL_GetError. Automatic
// is 1 on SDL's headless drivers, which have no desktop to fit.
SDL_Surface *   OpenWindow( const char *modeString, int scale, int displaySize );
// Shows the frame drawn on the display surface.
void            PresentWindow( SDL_Surface *display );
// Fullscreen on or off; in fullscreen the picture is the largest whole multiple that fits,
// between black bars.
void            ToggleFullscreen( SDL_Surface *display );
