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
// reverse order of declaration: the pictures from yoq back to font, then buffer 1, buffer 0.
struct DemoRun {
    Surface buffers[2];                 // the feedback buffers, 256x256 in the display's format
    Surface font;                       // the glyphs of every text; black is transparent
    Surface logo;
    Surface small;                      // the corner overlay of every frame
    Surface marble;
    Surface tuto;
    Surface yoq;
};

// Presents the display in software. An accelerated renderer would load the system's OpenGL
// driver, C++ code whose thousands of allocations and releases at start-up would all pass
// through the memory tracker. A choice the user has made in the environment stays.
void PresentInSoftware() {
    setenv( "SDL_RENDER_DRIVER", "software", 0 );
    setenv( "SDL_FRAMEBUFFER_ACCELERATION", "0", 0 );
}

// How a picture is set up after loading: converted to the display's format, then given its
// alpha (0: left without) and colour key 0 (black transparent), in this order.
struct PictureSetup {
    Surface DemoRun::*picture;
    const char *resourceName;
    int alpha;
    bool keyed;
    bool keyRle;
};

const PictureSetup pictureTable[] = {
    { &DemoRun::font,   "zip:data.pak,data/font.bmp",    0,   true,  false },
    { &DemoRun::logo,   "zip:data.pak,data/vorlant.bmp", 64,  false, false },
    { &DemoRun::small,  "zip:data.pak,data/small.bmp",   128, true,  true },
    { &DemoRun::marble, "zip:data.pak,data/marble.bmp",  128, false, false },
    { &DemoRun::tuto,   "zip:data.pak,data/tuto.bmp",    128, false, false },
    { &DemoRun::yoq,    "zip:data.pak,data/yoq.bmp",     8,   false, false },
};
const Sint16 overlayX = 192;            // px, top-left corner of the small picture
const Sint16 overlayY = 192;

// Each picture loaded and set up before the next; a picture that cannot be read throws Error.
void LoadPictures( DemoRun &run ) {
    for ( const PictureSetup &setup : pictureTable ) {
        Surface &picture = run.*setup.picture;
        picture.Load( setup.resourceName );
        picture.Convert( nullptr, 0 );
        if ( setup.alpha != 0 ) {
            picture.SetAlpha( setup.alpha, false );
        }
        if ( setup.keyed ) {
            picture.SetColorKey( 0, setup.keyRle );
        }
    }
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

void RunFrames( DemoRun &run ) {
    bool quit = false;
    while ( !quit ) {
        if ( HandleInput() ) {
            quit = true;
        }
        frameClock.Advance();
        run.small.Blit( Screen, overlayX, overlayY );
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
        LoadPictures( run );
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
