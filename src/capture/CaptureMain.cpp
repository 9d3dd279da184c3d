// orbivolta-capture: the demo rendered offline, frame by frame on a virtual clock, with the sound
// mixed on the main thread for exactly each frame's span, into PNG frames, an MP4 or one picture.
#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "capture/CaptureOptions.h"
#include "capture/CaptureProgress.h"
#include "capture/FramePixels.h"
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

// The demo's mixer: 44100 Hz, 16-bit stereo, 4 effect voices, no interpolation.
const int sampleRate = 44100;
const int soundEffectVoices = 4;
// A song that never reaches its last scene would run for ever.
const uint32_t longestRunMs = 3600u * 1000u;

// Frames until the song's last scene, or only up to the one frame asked for.
void CaptureFrames( DemoRun &run, FrameSink &sink, const CaptureOptions &options ) {
    MusicCursor song( run.music );
    SoundPull pull;
    CaptureProgress progress;
    std::vector<Uint8> sound;
    std::vector<uint8_t> rgb;
    FrameInfo info{};
    for ( int64_t n = 0;; n++ ) {
        info.frame = n;
        info.timeMs = FrameTimeMs( n, options.fps );
        if ( info.timeMs > longestRunMs ) {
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
            sink.Frame( rgb, info );
        }
        progress.Frame( info );
        if ( n == options.frame ) {
            break;
        }
        if ( lastScene ) {
            if ( options.frame > n ) {
                throw Error( "Frame %ld is past the end: at %d fps the demo ends with frame %lld at %u ms",
                             options.frame, options.fps, static_cast<long long>( n ), info.timeMs );
            }
            break;
        }
    }
    // The rest of the last frame's own span: the sound lasts as long as the frames.
    pull.MixUntil( SampleFramesAt( FrameTimeMs( info.frame + 1, options.fps ), sampleRate ), sound );
    sink.Sound( sound );
    sink.Finish();
    progress.Finish( info, options.fps, options.output );
}

void Capture( const CaptureOptions &options ) {
    // Checked and opened before the run, so that an unwritable output is told at once.
    std::unique_ptr<FrameSink> sink = OpenFrameSink( options, sampleRate );

    Screen.sdlSurface = SetVideoModeFromString( demoModeString );
    if ( Screen.sdlSurface == nullptr ) {
        throw Error( "Cannot open the display: %s", SDL_GetError() );
    }
    OpenMixer( sampleRate, 16, soundEffectVoices, false );

    DemoRun run;
    StartRun( run, Screen );

    CaptureFrames( run, *sink, options );

    run.music.Free();
}

}  // namespace

int main( int argc, char *argv[] ) {
    if ( argc == 2 && ( strcmp( argv[1], "--help" ) == 0 || strcmp( argv[1], "-h" ) == 0 ) ) {
        fputs( CaptureUsage(), stdout );
        return 0;
    }
    CaptureOptions options;
    std::string problem;
    if ( !ParseCaptureOptions( argc, argv, options, problem ) ) {
        fprintf( stderr, "orbivolta-capture: %s\n%s", problem.c_str(), CaptureUsage() );
        return 2;
    }

    // No window and no display server: the display is a surface in memory. No audio device
    // either: the capture pulls the mixer itself.
    setenv( "SDL_VIDEODRIVER", "dummy", 1 );
    SDL_Init( SDL_INIT_VIDEO | SDL_INIT_TIMER );
    int status = 0;
    try {
        Capture( options );
    } catch ( const Error &error ) {
        fprintf( stderr, "orbivolta-capture: %s\n", error.message );
        status = 1;
    }
    CloseSound();
    Screen.Free();
    SDL_Quit();
    return status;
}
