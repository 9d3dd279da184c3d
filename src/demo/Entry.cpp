#include "demo/Entry.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>  // setenv: SDL's presentation hints

#include "demo/FrameClock.h"
#include "demo/Screen.h"
#include "diag/Error.h"
#include "gfx/Surface.h"
#include "gfx/VideoMode.h"

namespace {

const char *const modeString = "256x256x32 emulation";
const char *const exitTitle = "Orbivolta";
const Uint32 frameWaitWithF1 = 30;     // ms

// The run's objects, owned by the entry from start-up to shutdown. Members are destroyed in
// reverse order of declaration: buffer 1, then buffer 0.
struct DemoRun {
    Surface buffers[2];                 // the feedback buffers, 256x256 in the display's format
};

// Presents the display in software. An accelerated renderer would load the system's OpenGL
// driver, C++ code whose thousands of allocations and releases at start-up would all pass
// through the memory tracker. A choice the user has made in the environment stays.
void PresentInSoftware() {
    setenv( "SDL_RENDER_DRIVER", "software", 0 );
    setenv( "SDL_FRAMEBUFFER_ACCELERATION", "0", 0 );
}

// Events and keyboard: Escape or a close request ends the demo after this frame; F1 held
// makes the frame wait, before the clock reads the time.
bool HandleInput() {
    bool quit = false;
    SDL_PumpEvents();
    const Uint8 *keys = SDL_GetKeyState( nullptr );
    if ( keys[SDLK_ESCAPE] == 1 ) {
        quit = true;
    }
    SDL_Event event;
    while ( SDL_PollEvent( &event ) ) {
        if ( event.type == SDL_QUIT ) {
            quit = true;
        }
    }
    if ( keys[SDLK_F1] == 1 ) {
        SDL_Delay( frameWaitWithF1 );
    }
    return quit;
}

void RunFrames( DemoRun & ) {
    bool quit = false;
    while ( !quit ) {
        if ( HandleInput() ) {
            quit = true;
        }
        frameClock.Advance();
        SDL_Flip( Screen.sdlSurface );
    }
}

}  // namespace

int SDL_main( int, char *[] ) {
    PresentInSoftware();
    SDL_Init( SDL_INIT_EVERYTHING );
    try {
        Screen.sdlSurface = SetVideoModeFromString( modeString );
        if ( Screen.sdlSurface == nullptr ) {
            throw Error( "Cannot open the display: %s", SDL_GetError() );
        }

        DemoRun run;
        run.buffers[0].Create( 0, 256, 256, -1 );
        run.buffers[1].Create( 0, 256, 256, -1 );

        RunFrames( run );

        printf( "%s  [average FPS=%i]\n", exitTitle, frameClock.averageFps );
    } catch ( const Error &error ) {
        error.Show();
    }
    Screen.Free();
    SDL_Quit();
    return 0;
}
