// avcalibrate: the reference of the A/V measuring rig. A 256x256 window that turns white when a
// click of full-scale square wave starts to play, every half second, so that a recording of the
// screen and the sound shows what the recording chain itself shifts between them.
//
// The sound goes to the PulseAudio server (or PipeWire's) as a stream of its own, set up as SDL's
// output sets up the demo's (a target length of 4096 frames, the latency left to the server), so
// that the server's sink plays in the same steps as with the demo: the recording of its monitor
// is stamped late by part of a step, and the calibration takes that out only if the steps are
// the same. The flash is drawn when the server's timing of the stream says the click's first
// frame is being played (the frame it has read, less what its sink holds), so nothing of the
// stream's own queue is left between them.
//
// usage: avcalibrate [SECONDS]   (10 unless given)
#include <SDL.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <pulse/pulseaudio.h>
#include <vector>

namespace {

const int rate = 44100;
const uint32_t bufferFrames = 4096;             // the demo's device buffer
const int frameBytes = 4;                       // 16-bit stereo
const long clickFrames = rate / 200;            // 5 ms of sound
const long periodFrames = rate / 2;             // a flash and a click every 500 ms
const long firstClickFrame = 3 * rate;          // once the sink has played out what it held
const int64_t timingPeriodUs = 20000;           // the server asked for the stream's timing
const int flashMs = 60;
const long squareHalfPeriod = 22;               // frames: a 1 kHz square wave
const int16_t loud = 30000;

long framesWritten = 0;

int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>( std::chrono::steady_clock::now().time_since_epoch() )
        .count();
}

// The server's latest timing of the stream: the frame it was playing, and when.
int64_t timedUs = -1;
int64_t playingFrame = 0;

void Timed( pa_stream *stream, int success, void * ) {
    const pa_timing_info *timing = success != 0 ? pa_stream_get_timing_info( stream ) : nullptr;
    if ( timing != nullptr && timing->playing != 0 ) {
        timedUs = NowUs() - static_cast<int64_t>( pa_timeval_age( &timing->timestamp ) );
        playingFrame = timing->read_index / frameBytes - static_cast<int64_t>( timing->sink_usec ) * rate / 1000000;
    }
}

// The server asks for more: the clicks at their frames, silence between.
void Asked( pa_stream *stream, size_t bytes, void * ) {
    std::vector<int16_t> samples( bytes / sizeof( int16_t ) );
    const long frames = static_cast<long>( bytes ) / frameBytes;
    for ( long i = 0; i < frames; i++ ) {
        const long frame = framesWritten + i;
        const long inPeriod = ( frame - firstClickFrame ) % periodFrames;
        int16_t value = 0;
        if ( frame >= firstClickFrame && inPeriod < clickFrames ) {
            value = ( inPeriod / squareHalfPeriod ) % 2 == 0 ? loud : -loud;
        }
        samples[2 * i] = value;
        samples[2 * i + 1] = value;
    }
    pa_stream_write( stream, samples.data(), static_cast<size_t>( frames ) * frameBytes, nullptr, 0, PA_SEEK_RELATIVE );
    framesWritten += frames;
}

// Runs the loop until ready() says the context or the stream is ready (1) or has failed (-1).
template <typename Ready>
bool Await( pa_mainloop *mainloop, Ready ready ) {
    while ( ready() == 0 ) {
        if ( pa_mainloop_iterate( mainloop, 1, nullptr ) < 0 ) {
            return false;
        }
    }
    return ready() > 0;
}

}  // namespace

int main( int argc, char *argv[] ) {
    const int seconds = argc > 1 ? atoi( argv[1] ) : 10;
    if ( SDL_Init( SDL_INIT_VIDEO | SDL_INIT_TIMER ) < 0 ) {
        fprintf( stderr, "avcalibrate: %s\n", SDL_GetError() );
        return 1;
    }
    SDL_Surface *screen = SDL_SetVideoMode( 256, 256, 32, SDL_SWSURFACE );
    pa_mainloop *mainloop = pa_mainloop_new();
    pa_context *context = pa_context_new( pa_mainloop_get_api( mainloop ), "avcalibrate" );
    pa_stream *stream = nullptr;
    bool ready = screen != nullptr && pa_context_connect( context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr ) >= 0 &&
                 Await( mainloop, [&] {
                     const pa_context_state_t state = pa_context_get_state( context );
                     return state == PA_CONTEXT_READY ? 1 : PA_CONTEXT_IS_GOOD( state ) ? 0 : -1;
                 } );
    if ( ready ) {
        const pa_sample_spec format = { PA_SAMPLE_S16LE, rate, 2 };
        stream = pa_stream_new( context, "avcalibrate", &format, nullptr );
        pa_buffer_attr attributes;
        attributes.maxlength = static_cast<uint32_t>( -1 );
        attributes.tlength = bufferFrames * frameBytes;
        attributes.prebuf = static_cast<uint32_t>( -1 );
        attributes.minreq = static_cast<uint32_t>( -1 );
        attributes.fragsize = static_cast<uint32_t>( -1 );
        pa_stream_set_write_callback( stream, Asked, nullptr );
        ready = stream != nullptr &&
                pa_stream_connect_playback( stream, nullptr, &attributes, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr ) >= 0 &&
                Await( mainloop, [&] {
                    const pa_stream_state_t state = pa_stream_get_state( stream );
                    return state == PA_STREAM_READY ? 1 : PA_STREAM_IS_GOOD( state ) ? 0 : -1;
                } );
    }
    if ( !ready ) {
        fprintf( stderr, "avcalibrate: %s\n", screen == nullptr ? SDL_GetError() : pa_strerror( pa_context_errno( context ) ) );
        SDL_Quit();
        return 1;
    }
    const Uint32 black = SDL_MapRGB( screen->format, 0, 0, 0 );
    const Uint32 white = SDL_MapRGB( screen->format, 255, 255, 255 );
    SDL_FillRect( screen, nullptr, black );
    SDL_Flip( screen );
    long flashesShown = 0;
    long nextClick = firstClickFrame;
    Uint32 flashEnds = 0;
    int64_t askedUs = 0;
    const Uint32 end = SDL_GetTicks() + static_cast<Uint32>( seconds ) * 1000;
    while ( SDL_GetTicks() < end ) {
        SDL_Event event;
        while ( SDL_PollEvent( &event ) ) {
        }
        if ( NowUs() - askedUs >= timingPeriodUs ) {
            askedUs = NowUs();
            pa_operation *update = pa_stream_update_timing_info( stream, Timed, nullptr );
            if ( update != nullptr ) {
                pa_operation_unref( update );
            }
        }
        while ( pa_mainloop_iterate( mainloop, 0, nullptr ) > 0 ) {
        }
        // The frame being played now: the server's latest timing carried on by the time since.
        if ( timedUs >= 0 && playingFrame + ( NowUs() - timedUs ) * rate / 1000000 >= nextClick ) {
            nextClick += periodFrames;
            flashesShown++;
            SDL_FillRect( screen, nullptr, white );
            SDL_Flip( screen );
            flashEnds = SDL_GetTicks() + flashMs;
        } else if ( flashEnds != 0 && SDL_GetTicks() >= flashEnds ) {
            SDL_FillRect( screen, nullptr, black );
            SDL_Flip( screen );
            flashEnds = 0;
        }
        SDL_Delay( 0 );
    }
    pa_stream_disconnect( stream );
    pa_stream_unref( stream );
    pa_context_disconnect( context );
    pa_context_unref( context );
    pa_mainloop_free( mainloop );
    SDL_Quit();
    printf( "avcalibrate: %ld flashes and clicks\n", flashesShown );
    return 0;
}
