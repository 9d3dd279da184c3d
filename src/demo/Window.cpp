#include "demo/Window.h"

#include <cstdio>
#include <cstdlib>  // setenv, getenv: sdl12-compat reads its settings from the environment
#include <cstring>

namespace {

const char *const scalingVariable = "SDL12COMPAT_WINDOW_SCALING";
const char *const scaleMethodVariable = "SDL12COMPAT_SCALE_METHOD";
const int desktopShareNumerator = 4;    // the window fits in 4/5 of the desktop
const int desktopShareDenominator = 5;

// The dummy and offscreen drivers, whose windows nobody sees on any desktop.
bool OnHeadlessDriver() {
    char name[32] = "";
    return SDL_VideoDriverName( name, sizeof( name ) ) != nullptr &&
           ( strcmp( name, "dummy" ) == 0 || strcmp( name, "offscreen" ) == 0 );
}

// The desktop's size as SDL reports it before any mode is set; 0 when it cannot say.
void DesktopSize( int &width, int &height ) {
    const SDL_VideoInfo *info = SDL_GetVideoInfo();
    width = info != nullptr ? info->current_w : 0;
    height = info != nullptr ? info->current_h : 0;
}

}  // namespace

int AutomaticScale( int desktopWidth, int desktopHeight, int displaySize ) {
    if ( desktopWidth <= 0 || desktopHeight <= 0 || displaySize <= 0 ) {
        return 1;
    }
    const int fitsHeight = desktopHeight * desktopShareNumerator / ( desktopShareDenominator * displaySize );
    const int fitsWidth = desktopWidth * desktopShareNumerator / ( desktopShareDenominator * displaySize );
    const int scale = fitsHeight < fitsWidth ? fitsHeight : fitsWidth;
    return scale > 1 ? scale : 1;
}

void AskForCrispPixels() {
    setenv( scaleMethodVariable, "nearest", 0 );
}

void ChooseWindowScale( int scale, int displaySize ) {
    if ( scale == 0 ) {
        if ( getenv( scalingVariable ) != nullptr || OnHeadlessDriver() ) {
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

void ToggleFullscreen( SDL_Surface *display ) {
    SDL_WM_ToggleFullScreen( display );
}

bool IsFullscreenToggle( const SDL_keysym &key ) {
    return key.sym == SDLK_F11 || ( key.sym == SDLK_RETURN && ( key.mod & KMOD_ALT ) != 0 );
}
