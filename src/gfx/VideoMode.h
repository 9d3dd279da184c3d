// Opens the display from a mode string: alternatives separated by ";", each an optional
// "WxHxD" size followed by keywords (default, fullscreen, sysram, anyformat, doublebuf, emulation).
#pragma once

#include <SDL.h>

// The three SDL video calls the mode selection makes; tests replace them.
struct VideoModeCalls {
    int           ( *currentDepth )();      // bits per pixel of SDL_GetVideoInfo's format
    int           ( *videoModeOK )( int width, int height, int depth, Uint32 flags );
    SDL_Surface * ( *setVideoMode )( int width, int height, int depth, Uint32 flags );
};

// SDL's own calls.
const VideoModeCalls &SdlVideoModeCalls();

// The display surface, or null with the reason in SDL_GetError. A null string asks for the
// default mode, 640x480 at the current depth.
SDL_Surface *SetVideoModeFromString( const char *modeString );
SDL_Surface *SetVideoModeFromString( const char *modeString, const VideoModeCalls &calls );
