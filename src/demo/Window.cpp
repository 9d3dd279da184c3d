// The window with sdl12-compat: it scales what is presented to the window, by whole pixels
// when asked, and toggles fullscreen itself; the scale is set through the environment, the
// whole pixels on SDL 2's renderer beneath it.
#include "demo/Window.h"

#include <cstdio>
#include <cstdlib>  // setenv, getenv: sdl12-compat reads its settings from the environment

#include "demo/WindowRenderer.h"
#include "demo/WindowScaleNote.h"
#include "gfx/VideoMode.h"

namespace {

const char *const scalingVariable = "SDL12COMPAT_WINDOW_SCALING";
const char *const scaleMethodVariable = "SDL12COMPAT_SCALE_METHOD";

// The desktop's size as SDL reports it before any mode is set; 0 when it cannot say.
void DesktopSize( int &width, int &height ) {
    const SDL_VideoInfo *info = SDL_GetVideoInfo();
    width = info != nullptr ? info->current_w : 0;
    height = info != nullptr ? info->current_h : 0;
}

// The window scale of --scale, or automatic (0), which leaves a scale the user has set in
// the environment.
void ChooseWindowScale( int scale, int displaySize ) {
    if ( scale == 0 ) {
        if ( getenv( scalingVariable ) != nullptr || OnHeadlessVideoDriver() ) {
            return;
        }
        int width = 0;
        int height = 0;
        DesktopSize( width, height );
        scale = AutomaticScale( width, height, displaySize );
    }
    char text[16];
    snprintf( text, sizeof( text ), "%i", scale );
    setenv( scalingVariable, text, 1 );
}

}  // namespace

const char *WindowScaleUsageNote() {
    return sdl12CompatScaleNote;
}

void PrepareWindow() {
    // Presented in software: an accelerated renderer would load the system's OpenGL driver,
    // C++ code whose thousands of allocations and releases at start-up would all pass through
    // the memory tracker. Scaled to the nearest pixel. A choice the user has made stays.
    setenv( "SDL_RENDER_DRIVER", "software", 0 );
    setenv( "SDL_FRAMEBUFFER_ACCELERATION", "0", 0 );
    setenv( scaleMethodVariable, "nearest", 0 );
}

SDL_Surface *OpenWindow( const char *modeString, int scale, int displaySize ) {
    ChooseWindowScale( scale, displaySize );
    SDL_Surface *display = SetVideoModeFromString( modeString );
    if ( display != nullptr ) {
        KeepWholePixels();
    }
    return display;
}

void PresentWindow( SDL_Surface *display ) {
    SDL_Flip( display );
}

void ToggleFullscreen( SDL_Surface *display ) {
    SDL_WM_ToggleFullScreen( display );
    KeepWholePixels();
}
