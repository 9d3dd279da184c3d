// The desktop's refresh rate beneath sdl12-compat, from SDL 2, which it has loaded and initialised.
#include "demo/FramePacer.h"

#include <SDL.h>
#include <dlfcn.h>  // dlopen: SDL 2 beneath sdl12-compat

namespace {

const char *const sdl2Library = "libSDL2-2.0.so.0";

// SDL 2's SDL_DisplayMode, whose layout its stable ABI keeps.
struct Sdl2DisplayMode {
    Uint32  format;
    int     w;
    int     h;
    int     refreshRate;                        // Hz, 0 when unknown
    void *  driverData;
};

}  // namespace

int DesktopRefreshRate() {
    // Only a library the process has loaded already: the real SDL 1.2 has no SDL 2 beneath it.
    void *sdl2 = dlopen( sdl2Library, RTLD_LAZY | RTLD_NOLOAD );
    if ( sdl2 == nullptr ) {
        return 0;
    }
    using GetDesktopDisplayMode = int ( * )( int displayIndex, Sdl2DisplayMode *mode );
    const auto getMode = reinterpret_cast<GetDesktopDisplayMode>( dlsym( sdl2, "SDL_GetDesktopDisplayMode" ) );
    Sdl2DisplayMode mode = {};
    const int refreshRate = getMode != nullptr && getMode( 0, &mode ) == 0 ? mode.refreshRate : 0;
    dlclose( sdl2 );
    return refreshRate > 0 ? refreshRate : 0;
}
