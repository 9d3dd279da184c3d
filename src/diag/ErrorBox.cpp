#include "diag/ErrorBox.h"

#include <cstdlib>  // getenv: the video driver asked for
#include <dlfcn.h>  // dlopen/dlsym: SDL2's message box, looked up at run time

#include "diag/HeadlessDriver.h"

namespace {

// SDL2's SDL_MESSAGEBOX_ERROR flag and its SDL_ShowSimpleMessageBox signature. SDL2 is the
// library sdl12-compat runs on; linking it directly would clash with SDL 1.2's symbols.
const unsigned sdl2MessageBoxError = 0x00000010;
typedef int ( *ShowSimpleMessageBoxFn )( unsigned flags, const char *title, const char *message, void *window );

void *OpenSdl2() {
    // Normally sdl12-compat has loaded SDL2 already; reuse that copy.
    void *library = dlopen( "libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD );
    if ( library == nullptr ) {
        library = dlopen( "libSDL2-2.0.so.0", RTLD_LAZY | RTLD_LOCAL );
    }
    return library;
}

}  // namespace

void ShowErrorBox( const char *caption, const char *text ) {
#if defined( __EMSCRIPTEN__ )
    // In the browser the page shows the message, which the caller also writes to stderr.
    (void)caption;
    (void)text;
    return;
#endif
    if ( IsHeadlessVideoDriver( getenv( "SDL_VIDEODRIVER" ) ) ) {
        return;
    }
    void *library = OpenSdl2();
    if ( library == nullptr ) {
        return;
    }
    ShowSimpleMessageBoxFn show = reinterpret_cast<ShowSimpleMessageBoxFn>( dlsym( library, "SDL_ShowSimpleMessageBox" ) );
    if ( show != nullptr ) {
        // Fails at once, without blocking, when no display server can be reached.
        show( sdl2MessageBoxError, caption, text, nullptr );
    }
    dlclose( library );
}
