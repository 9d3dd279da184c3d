// SDL's video drivers whose windows nobody sees on any desktop: the dummy driver of headless
// runs and, beneath sdl12-compat, SDL 2's offscreen driver. One list for the message box, which
// asks the environment, and the window, which asks SDL.
#pragma once

// True when name (as SDL_VIDEODRIVER or SDL_VideoDriverName gives it; null for none) is one of them.
bool    IsHeadlessVideoDriver( const char *name );
