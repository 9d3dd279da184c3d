#include "demo/FramePacer.h"

#include <SDL.h>
#include <chrono>
#include <dlfcn.h>  // dlopen: SDL 2 beneath sdl12-compat, for the desktop's refresh rate
#include <thread>

namespace {

const int unknownRefreshRate = 60;              // Hz, most desktops' rate
const int64_t nsPerSecond = 1000000000;
const char *const sdl2Library = "libSDL2-2.0.so.0";

// SDL 2's SDL_DisplayMode, whose layout its stable ABI keeps.
struct Sdl2DisplayMode {
    Uint32  format;
    int     w;
    int     h;
    int     refreshRate;                        // Hz, 0 when unknown
    void *  driverData;
};

int64_t SteadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>( std::chrono::steady_clock::now().time_since_epoch() )
        .count();
}

}  // namespace

FramePacer::FramePacer( int refreshRate )
    : periodNs( nsPerSecond / ( refreshRate > 0 ? refreshRate : unknownRefreshRate ) ) {}

void FramePacer::Wait() {
    const int64_t now = SteadyNowNs();
    const int64_t deadline = Advance( now );
    if ( deadline > now ) {
        std::this_thread::sleep_until( std::chrono::steady_clock::time_point( std::chrono::nanoseconds( deadline ) ) );
    }
}

int64_t FramePacer::Advance( int64_t now ) {
    if ( deadlineNs == 0 ) {
        deadlineNs = now + periodNs;
    } else {
        deadlineNs += periodNs;
        if ( deadlineNs < now ) {
            deadlineNs = now;
        }
    }
    return deadlineNs;
}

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
