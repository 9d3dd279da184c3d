// avcalibrate: the reference of the A/V measuring rig. A 256x256 window that turns white and a
// click of full-scale square wave that starts at the same moment, every half second, so that a
// recording of the screen and the sound shows what the recording chain itself shifts between them.
// The sound goes out in 64-frame buffers (1.5 ms), and the flash is drawn when the callback hands
// over the buffer that begins the click: what is left between them is the sound server's own
// small queue for such a stream.
//
// usage: avcalibrate [SECONDS]   (10 unless given)
#include <SDL.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

const int rate = 44100;
const Uint16 bufferFrames = 64;
const int clickFrames = rate / 200;             // 5 ms of sound
const int periodFrames = rate / 2;              // a flash and a click every 500 ms
const int flashMs = 60;
const int squareHalfPeriod = 22;                // frames: a 1 kHz square wave
const Sint16 loud = 30000;

std::atomic<long> clicksStarted( 0 );
long framesPlayed = 0;                          // on the audio thread only

void FillAudio( void *, Uint8 *stream, int length ) {
    Sint16 *samples = reinterpret_cast<Sint16 *>( stream );
    const int frames = length / 4;
    for ( int i = 0; i < frames; i++ ) {
        const long inPeriod = ( framesPlayed + i ) % periodFrames;
        Sint16 value = 0;
        if ( inPeriod < clickFrames ) {
            value = ( inPeriod / squareHalfPeriod ) % 2 == 0 ? loud : -loud;
        }
        if ( inPeriod == 0 ) {
            clicksStarted++;
        }
        samples[2 * i] = value;
        samples[2 * i + 1] = value;
    }
    framesPlayed += frames;
}

}  // namespace

int main( int argc, char *argv[] ) {
    const int seconds = argc > 1 ? atoi( argv[1] ) : 10;
    if ( SDL_Init( SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_TIMER ) < 0 ) {
        fprintf( stderr, "avcalibrate: %s\n", SDL_GetError() );
        return 1;
    }
    SDL_Surface *screen = SDL_SetVideoMode( 256, 256, 32, SDL_SWSURFACE );
    SDL_AudioSpec desired = {};
    desired.freq = rate;
    desired.format = AUDIO_S16;
    desired.channels = 2;
    desired.samples = bufferFrames;
    desired.callback = FillAudio;
    if ( screen == nullptr || SDL_OpenAudio( &desired, nullptr ) < 0 ) {
        fprintf( stderr, "avcalibrate: %s\n", SDL_GetError() );
        SDL_Quit();
        return 1;
    }
    const Uint32 black = SDL_MapRGB( screen->format, 0, 0, 0 );
    const Uint32 white = SDL_MapRGB( screen->format, 255, 255, 255 );
    SDL_FillRect( screen, nullptr, black );
    SDL_Flip( screen );
    SDL_Delay( 500 );
    SDL_PauseAudio( 0 );
    long flashesShown = 0;
    Uint32 flashEnds = 0;
    const Uint32 end = SDL_GetTicks() + static_cast<Uint32>( seconds ) * 1000;
    while ( SDL_GetTicks() < end ) {
        SDL_Event event;
        while ( SDL_PollEvent( &event ) ) {
        }
        if ( clicksStarted > flashesShown ) {
            flashesShown = clicksStarted;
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
    SDL_CloseAudio();
    SDL_Quit();
    printf( "avcalibrate: %ld flashes and clicks\n", flashesShown );
    return 0;
}
