// What every platform's window shares: the size rule, the headless drivers and the fullscreen keys.
#include "demo/Window.h"

#include "diag/HeadlessDriver.h"
#include "gfx/WholePixels.h"

namespace {

const int desktopShareNumerator = 4;    // the window fits in 4/5 of the desktop
const int desktopShareDenominator = 5;

}  // namespace

int AutomaticScale( int desktopWidth, int desktopHeight, int displaySize ) {
    if ( desktopWidth <= 0 || desktopHeight <= 0 || displaySize <= 0 ) {
        return 1;
    }
    return LargestWholeScale( desktopWidth * desktopShareNumerator / desktopShareDenominator,
                              desktopHeight * desktopShareNumerator / desktopShareDenominator, displaySize, displaySize );
}

bool OnHeadlessVideoDriver() {
    char name[32] = "";
    return IsHeadlessVideoDriver( SDL_VideoDriverName( name, sizeof( name ) ) );
}

bool IsFullscreenToggle( const SDL_keysym &key ) {
    return key.sym == SDLK_F11 || ( key.sym == SDLK_RETURN && ( key.mod & KMOD_ALT ) != 0 );
}
