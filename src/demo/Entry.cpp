#include "demo/Entry.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>  // getenv: the display the user has
#include <cstring>

#include "base/Version.h"
#include "demo/DemoRun.h"
#include "demo/FrameClock.h"
#include "demo/FramePacer.h"
#include "demo/FrameTrace.h"
#include "demo/Options.h"
#include "demo/Screen.h"
#include "demo/SongSync.h"
#include "demo/Window.h"
#include "diag/Error.h"
#include "sound/Music.h"
#include "sound/SoundOutput.h"

namespace {

const char *const title = "Orbivolta";  // the window's and the exit line's
const Uint32 frameWaitWithF1 = 30;     // ms
const int usageExitStatus = 2;
const int displaySide = 256;            // pixels, the width and height of the mode string

// The command line: false when the run ends here, before anything is opened, with the exit
// status in status: 0 after --help or --version, 2 after a wrong command line, shown with the usage.
bool ReadCommandLine( int argc, char *argv[], DemoOptions &options, int &status ) {
    char problem[300];
    if ( !ReadDemoEnvironment( options, problem, sizeof( problem ) ) ||
         !ParseDemoOptions( argc, argv, options, problem, sizeof( problem ) ) ) {
        fprintf( stderr, "orbivolta: %s\n%s", problem, DemoUsage() );
        status = usageExitStatus;
        return false;
    }
    if ( options.help ) {
        fputs( DemoUsage(), stdout );
        status = 0;
        return false;
    }
    if ( options.version ) {
        printf( "orbivolta %s\n", ReleaseVersion() );
        status = 0;
        return false;
    }
    return true;
}

// SDL falls back to its offscreen driver when no display server answers: the demo would run
// in a window nobody sees, for ever without a sound card. Unless the user named a driver, that
// is no display, and the error says why and how to run headless.
void RefuseAnUnseenDisplay() {
    const char *asked = getenv( "SDL_VIDEODRIVER" );
    char driver[32];
    if ( ( asked != nullptr && asked[0] != '\0' ) || SDL_VideoDriverName( driver, sizeof( driver ) ) == nullptr ||
         strcmp( driver, "offscreen" ) != 0 ) {
        return;
    }
    const char *x11 = getenv( "DISPLAY" );
    const char *wayland = getenv( "WAYLAND_DISPLAY" );
    const bool x11Set = x11 != nullptr && x11[0] != '\0';
    const bool waylandSet = wayland != nullptr && wayland[0] != '\0';
    const char *const headless = "to run without a display, set SDL_VIDEODRIVER=dummy";
    if ( !x11Set && !waylandSet ) {
        throw Error( "Cannot open the display: neither DISPLAY nor WAYLAND_DISPLAY is set; %s", headless );
    }
    throw Error( "Cannot open the display: no display server answers at DISPLAY=%s WAYLAND_DISPLAY=%s; %s",
                 x11Set ? x11 : "(unset)", waylandSet ? wayland : "(unset)", headless );
}

// Every subsystem, the sound on its own: when one of them fails inside SDL_Init, SDL 2 beneath
// sdl12-compat leaves all of them unstarted, and no later call starts the video again. A sound
// driver that is not there would leave the desktop's size unknown and the window at 1x. The
// sound's failure is OpenSound's to report.
void StartSdl() {
    SDL_Init( SDL_INIT_EVERYTHING & ~SDL_INIT_AUDIO );
    SDL_InitSubSystem( SDL_INIT_AUDIO );
}

// Events and keyboard: Escape or a close request ends the demo after this frame; F11 or
// Alt+Enter toggles fullscreen; F1 held makes the frame wait, before the clock reads the time.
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
        } else if ( event.type == SDL_KEYDOWN && IsFullscreenToggle( event.key.keysym ) ) {
            ToggleFullscreen( Screen.sdlSurface );
        }
    }
    if ( keys[SDLK_F1] == 1 ) {
        SDL_Delay( frameWaitWithF1 );
    }
    return quit;
}

// The frames until the end or a quit; with a pacer, each waits for its refresh after it is presented.
void RunFrames( DemoRun &run, const DemoOptions &options, bool pulledSound, FramePacer *pacer ) {
    SongSync song( run.music, options, pulledSound );
    FrameTrace trace;
    trace.Open( options.tracePath );
    bool quit = false;
    while ( !quit ) {
        if ( HandleInput() ) {
            quit = true;
        }
        frameClock.Advance();
        song.Frame( frameClock );
        if ( DrawFrame( run, Screen, song, frameClock ) ) {
            quit = true;
        }
        trace.Line( frameClock.elapsed, song.Position(), song.Row() );
        PresentWindow( Screen.sdlSurface );
        if ( pacer != nullptr ) {
            pacer->Wait();
        }
    }
}

}  // namespace

int SDL_main( int argc, char *argv[] ) {
    DemoOptions options;
    int status = 0;
    if ( !ReadCommandLine( argc, argv, options, status ) ) {
        return status;
    }
    PrepareWindow();
    StartSdl();
    // The window's title and its icon's name, set before the window opens.
    SDL_WM_SetCaption( title, title );
    try {
        RefuseAnUnseenDisplay();
        Screen.sdlSurface = OpenWindow( demoModeString, options.scale, displaySide );
        if ( Screen.sdlSurface == nullptr ) {
            throw Error( "Cannot open the display: %s", SDL_GetError() );
        }
        if ( options.fullscreen ) {
            ToggleFullscreen( Screen.sdlSurface );
        }

        const bool pulledSound = OpenDemoSound( options );

        DemoRun run;
        StartRun( run, Screen );

        FramePacer pacer( options.paced ? DesktopRefreshRate() : 0 );
        RunFrames( run, options, pulledSound, options.paced ? &pacer : nullptr );

        printf( "%s  [average FPS=%i]\n", title, frameClock.averageFps );
        run.music.Free();
        CloseSound();
    } catch ( const Error &error ) {
        error.Show();
    }
    Screen.Free();
    SDL_Quit();
    return 0;
}
