// The renderer beneath sdl12-compat: SDL 2's, reached through the libraries the process has loaded.
#include "demo/WindowRenderer.h"

#include <dlfcn.h>  // dlopen/dlsym: SDL 2's renderer beneath sdl12-compat

namespace {

const char *const sdl12CompatLibrary = "libSDL-1.2.so.0";
const char *const sdl2Library = "libSDL2-2.0.so.0";

}  // namespace

void KeepWholePixels() {
    // Only libraries the process has loaded already: the real SDL 1.2 has no SDL 2 beneath it.
    void *sdl12 = dlopen( sdl12CompatLibrary, RTLD_LAZY | RTLD_NOLOAD );
    void *sdl2 = dlopen( sdl2Library, RTLD_LAZY | RTLD_NOLOAD );
    if ( sdl12 == nullptr || sdl2 == nullptr ) {
        if ( sdl12 != nullptr ) {
            dlclose( sdl12 );
        }
        if ( sdl2 != nullptr ) {
            dlclose( sdl2 );
        }
        return;
    }
    using GetWindow = void *(*)();
    using GetRenderer = void *(*)( void *window );
    using SetIntegerScale = int ( * )( void *renderer, int enable );
    // sdl12-compat's own export: the SDL 2 window it presents to.
    const auto getWindow = reinterpret_cast<GetWindow>( dlsym( sdl12, "SDL12COMPAT_GetWindow" ) );
    const auto getRenderer = reinterpret_cast<GetRenderer>( dlsym( sdl2, "SDL_GetRenderer" ) );
    const auto setIntegerScale = reinterpret_cast<SetIntegerScale>( dlsym( sdl2, "SDL_RenderSetIntegerScale" ) );
    void *window = getWindow != nullptr ? getWindow() : nullptr;
    void *renderer = window != nullptr && getRenderer != nullptr ? getRenderer( window ) : nullptr;
    if ( renderer != nullptr && setIntegerScale != nullptr ) {
        setIntegerScale( renderer, 1 );
    }
    dlclose( sdl2 );
    dlclose( sdl12 );
}
