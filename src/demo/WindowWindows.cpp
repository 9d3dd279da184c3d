// The window on Windows, where SDL 1.2 scales nothing and its fullscreen changes the display
// mode: the window's own surface (SDL's video surface) is a whole multiple of the display
// surface, which is a picture of the mode string's size that the demo draws on; each frame is
// scaled into the window by whole pixels. Fullscreen keeps the desktop's resolution and shows
// the picture at the largest whole scale between black bars.
#include "demo/Window.h"


#include "gfx/VideoMode.h"
#include "gfx/WholePixels.h"

namespace {

// How the window was opened, to open it again when fullscreen ends.
struct WindowedMode {
    int     scale = 1;                  // window pixels per picture pixel
    int     depth = 0;                  // bits per pixel
    Uint32  flags = 0;                  // SDL_SetVideoMode's, without SDL_FULLSCREEN
    int     desktopWidth = 0;           // pixels, 0 when SDL cannot say
    int     desktopHeight = 0;
};
WindowedMode windowedMode;

// Opens the window's surface for a picture of width x height: windowed at the chosen scale, or
// fullscreen at the desktop's size (the window's size when that is unknown); black.
SDL_Surface *SetWindowMode( int width, int height, bool fullscreen ) {
    const bool desktopKnown = windowedMode.desktopWidth > 0 && windowedMode.desktopHeight > 0;
    const int windowWidth = fullscreen && desktopKnown ? windowedMode.desktopWidth : width * windowedMode.scale;
    const int windowHeight = fullscreen && desktopKnown ? windowedMode.desktopHeight : height * windowedMode.scale;
    SDL_Surface *window = SDL_SetVideoMode( windowWidth, windowHeight, windowedMode.depth,
                                            windowedMode.flags | ( fullscreen ? SDL_FULLSCREEN : 0 ) );
    if ( window != nullptr ) {
        SDL_FillRect( window, nullptr, 0 );
    }
    return window;
}

// SetVideoModeFromString's mode setting: the window around a new picture of the mode's size,
// in the window's pixel format.
SDL_Surface *OpenScaledWindow( int width, int height, int depth, Uint32 flags ) {
    windowedMode.depth = depth;
    windowedMode.flags = flags & ~SDL_FULLSCREEN;
    SDL_Surface *window = SetWindowMode( width, height, ( flags & SDL_FULLSCREEN ) != 0 );
    if ( window == nullptr ) {
        return nullptr;
    }
    const SDL_PixelFormat *format = window->format;
    return SDL_CreateRGBSurface( SDL_SWSURFACE, width, height, format->BitsPerPixel, format->Rmask, format->Gmask,
                                 format->Bmask, format->Amask );
}

int CurrentDepth() {
    return SdlVideoModeCalls().currentDepth();
}

int VideoModeOK( int width, int height, int depth, Uint32 flags ) {
    return SDL_VideoModeOK( width, height, depth, flags );
}

}  // namespace

// The scale is the program's alone here: nothing in the environment changes it.
const char *WindowScaleUsageNote() {
    return "";
}

void PrepareWindow() {
}

SDL_Surface *OpenWindow( const char *modeString, int scale, int displaySize ) {
    // The desktop's size as SDL reports it before any mode is set.
    const SDL_VideoInfo *info = SDL_GetVideoInfo();
    windowedMode.desktopWidth = info != nullptr ? info->current_w : 0;
    windowedMode.desktopHeight = info != nullptr ? info->current_h : 0;
    if ( scale == 0 ) {
        scale = OnHeadlessVideoDriver() ? 1 : AutomaticScale( windowedMode.desktopWidth, windowedMode.desktopHeight, displaySize );
    }
    windowedMode.scale = scale;
    static const VideoModeCalls windowCalls = { CurrentDepth, VideoModeOK, OpenScaledWindow };
    return SetVideoModeFromString( modeString, windowCalls );
}

void PresentWindow( SDL_Surface *display ) {
    SDL_Surface *window = SDL_GetVideoSurface();
    if ( window == nullptr ) {
        return;
    }
    const WholePixelFit fit = FitWholePixels( window->w, window->h, display->w, display->h );
    if ( SDL_LockSurface( window ) == 0 ) {
        ScaleWholePixels( display, window, fit.scale, fit.x, fit.y );
        SDL_UnlockSurface( window );
    }
    SDL_Flip( window );
}

void ToggleFullscreen( SDL_Surface *display ) {
    SDL_Surface *window = SDL_GetVideoSurface();
    const bool fullscreen = window != nullptr && ( window->flags & SDL_FULLSCREEN ) != 0;
    // A mode that cannot be set leaves the one there was.
    if ( SetWindowMode( display->w, display->h, !fullscreen ) == nullptr ) {
        SetWindowMode( display->w, display->h, fullscreen );
    }
}
