// orbivolta-capture: the demo rendered offline, frame by frame on a virtual clock, with the sound
// mixed on the main thread for exactly each frame's span, into PNG frames, an MP4 or one picture.
#include <SDL.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/Version.h"
#include "capture/CaptureOptions.h"
#include "capture/CaptureProgress.h"
#include "capture/FramePixels.h"
#include "capture/FrameScale.h"
#include "capture/FrameSink.h"
#include "capture/SoundPull.h"
#include "capture/VirtualClock.h"
#include "demo/DemoRun.h"
#include "demo/FrameClock.h"
#include "demo/Screen.h"
#include "diag/Error.h"
#include "gfx/VideoMode.h"
#include "sound/SoundOutput.h"

namespace {

// The demo's mixer, pulled here without a device.
const int sampleRate = demoSound.rate;
// A song that never reaches its last scene and never goes back would run for ever.
const uint32_t longestRunMs = 3600u * 1000u;

// SIGINT or SIGTERM once one arrives: the capture ends after the frame it is drawing.
volatile sig_atomic_t stopSignal = 0;

void AskToStop( int signalNumber ) {
    stopSignal = signalNumber;
}

void CatchStopSignals() {
    struct sigaction action = {};
    action.sa_handler = AskToStop;
    sigemptyset( &action.sa_mask );
    // Writes under way go on rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction( SIGINT, &action, nullptr );
    sigaction( SIGTERM, &action, nullptr );
}

// Why the frames ended.
enum class CaptureEnd {
    LastScene,                          // the song reached its last scene: the whole demo
    OneFrame,                           // the frame asked for is written
    Until,                              // the frame of --until is written
    SongWentBack,                       // the song went back to an earlier position first
    Signal,                             // SIGINT or SIGTERM
};

struct CaptureResult {
    CaptureEnd  end;
    FrameInfo   last;                   // the last frame drawn
    int         furthestPosition;       // the furthest song position any frame showed
};

// Frames until the song's last scene, or only up to the one frame asked for.
CaptureResult CaptureFrames( DemoRun &run, FrameSink &sink, const CaptureOptions &options ) {
    MusicCursor song( run.music );
    SoundPull pull;
    CaptureProgress progress;
    std::vector<Uint8> sound;
    std::vector<uint8_t> rgb;
    std::vector<uint8_t> frame;
    CaptureEnd end = CaptureEnd::LastScene;
    int furthestPosition = 0;
    FrameInfo info{};
    for ( int64_t n = 0;; n++ ) {
        info.frame = n;
        info.timeMs = FrameTimeMs( n, options.fps );
        if ( options.untilMs < 0 && info.timeMs > longestRunMs ) {
            throw Error( "The song did not reach its last scene within %u s", longestRunMs / 1000 );
        }
        // The song mixed through the sample at the frame's moment: the player has begun the row
        // that sounds then, and the frame sees that position and row.
        pull.MixUntil( SampleFramesAt( info.timeMs, sampleRate ) + 1, sound );
        sink.Sound( sound );
        frameClock.AdvanceTo( info.timeMs );
        const bool lastScene = DrawFrame( run, Screen, song, frameClock );
        info.position = song.Position();
        info.row = song.Row();
        if ( options.frame < 0 || n == options.frame ) {
            ReadRgb( Screen.sdlSurface, rgb );
            ScaleIntoFrame( rgb, frameSide, options.width, options.height, frame );
            sink.Frame( frame, info );
        }
        progress.Frame( info );
        // A song that restarts before its last scene would play the demo again and again; with
        // --until the capture goes on through it to that time.
        const bool wentBack = info.position < furthestPosition && options.untilMs < 0;
        furthestPosition = std::max( furthestPosition, info.position );
        const bool untilReached =
            options.untilMs >= 0 && FrameTimeMs( n + 1, options.fps ) > static_cast<uint32_t>( options.untilMs );
        if ( n == options.frame ) {
            end = CaptureEnd::OneFrame;
        } else if ( lastScene ) {
            end = CaptureEnd::LastScene;
        } else if ( stopSignal != 0 ) {
            end = CaptureEnd::Signal;
        } else if ( wentBack ) {
            end = CaptureEnd::SongWentBack;
        } else if ( untilReached ) {
            end = CaptureEnd::Until;
        } else {
            continue;
        }
        break;
    }
    if ( options.frame > info.frame && ( end == CaptureEnd::LastScene || end == CaptureEnd::SongWentBack ) ) {
        throw Error( "Frame %ld is past the end: at %d fps the demo ends with frame %lld at %u ms%s", options.frame,
                     options.fps, static_cast<long long>( info.frame ), info.timeMs,
                     end == CaptureEnd::SongWentBack ? ", where the song goes back before its last scene" : "" );
    }
    // The rest of the last frame's own span: the sound lasts as long as the frames.
    pull.MixUntil( SampleFramesAt( FrameTimeMs( info.frame + 1, options.fps ), sampleRate ), sound );
    sink.Sound( sound );
    sink.Finish();
    progress.Finish( info, options.fps, options.output );
    return { end, info, furthestPosition };
}

// What the end of a capture that did not reach the last scene tells on standard error.
void TellEnd( const CaptureResult &result, const CaptureOptions &options ) {
    const FrameInfo &last = result.last;
    const long long frames = static_cast<long long>( last.frame ) + 1;
    if ( result.end == CaptureEnd::Signal ) {
        if ( options.kind == OutputKind::Picture ) {
            fprintf( stderr, "orbivolta-capture: stopped by %s before frame %ld; nothing written\n",
                     stopSignal == SIGINT ? "SIGINT" : "SIGTERM", options.frame );
            return;
        }
        fprintf( stderr, "orbivolta-capture: stopped by %s after frame %lld at %u ms: %s holds %lld frames and "
                 "their sound\n", stopSignal == SIGINT ? "SIGINT" : "SIGTERM", static_cast<long long>( last.frame ),
                 last.timeMs, options.output.c_str(), frames );
    } else if ( result.end == CaptureEnd::SongWentBack ) {
        fprintf( stderr, "orbivolta-capture: the song went back to position %d at %u ms without reaching its last "
                 "scene (it got as far as position %d): %s holds the %lld frames up to there and their sound; "
                 "--until MS captures on through the repeats\n", last.position, last.timeMs, result.furthestPosition,
                 options.output.c_str(), frames );
    }
}

CaptureResult Capture( const CaptureOptions &options ) {
    // Checked and opened before the run, so that an unwritable output is told at once.
    std::unique_ptr<FrameSink> sink = OpenFrameSink( options, sampleRate );

    Screen.sdlSurface = SetVideoModeFromString( demoModeString );
    if ( Screen.sdlSurface == nullptr ) {
        throw Error( "Cannot open the display: %s", SDL_GetError() );
    }
    OpenMixer( demoSound );

    DemoRun run;
    StartRun( run, Screen );

    const CaptureResult result = CaptureFrames( run, *sink, options );
    run.music.Free();
    return result;
}

}  // namespace

int main( int argc, char *argv[] ) {
    CaptureOptions options;
    std::string problem;
    if ( !ParseCaptureOptions( argc, argv, options, problem ) ) {
        fprintf( stderr, "orbivolta-capture: %s\n%s", problem.c_str(), CaptureUsage() );
        return 2;
    }
    if ( options.help ) {
        fputs( CaptureUsage(), stdout );
        return 0;
    }
    if ( options.version ) {
        printf( "orbivolta-capture %s\n", ReleaseVersion() );
        return 0;
    }

    // No window and no display server: the display is a surface in memory. No audio device
    // either: the capture pulls the mixer itself.
    setenv( "SDL_VIDEODRIVER", "dummy", 1 );
    // Before SDL starts, which otherwise turns both signals into quit events nobody reads here.
    CatchStopSignals();
    SDL_Init( SDL_INIT_VIDEO | SDL_INIT_TIMER );
    int status = 0;
    try {
        const CaptureResult result = Capture( options );
        TellEnd( result, options );
        if ( result.end == CaptureEnd::Signal ) {
            // The shell's status for a program ended by the signal: 128 and its number.
            status = 128 + stopSignal;
        }
    } catch ( const Error &error ) {
        fprintf( stderr, "orbivolta-capture: %s\n", error.message );
        status = 1;
    }
    CloseSound();
    Screen.Free();
    SDL_Quit();
    return status;
}
