/*
 * The constructor puts the driver and capture path into the environment before SDL_Init, and the
 * destructor closes the sound output while SDL is still up. RmsOf16BitSamples measures the
 * loudness of what a session captured.
 */
#include "AudioSession.h"

#include <SDL.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "sound/SoundOutput.h"

const char *const unopenableCapture = "/nonexistent-orbivolta-folder/capture.raw";

AudioSession::AudioSession( const char *driver, const std::string &captureFile ) {
    setenv( "SDL_AUDIODRIVER", driver, 1 );
    if ( captureFile.empty() ) {
        // A path set by an earlier session in the same process would otherwise still apply.
        unsetenv( "SDL_DISKAUDIOFILE" );
    } else {
        setenv( "SDL_DISKAUDIOFILE", captureFile.c_str(), 1 );
    }
    SDL_Init( SDL_INIT_AUDIO | SDL_INIT_TIMER );
}

AudioSession::~AudioSession() {
    CloseSound();
    SDL_Quit();
}

double RmsOf16BitSamples( const std::string &bytes ) {
    // An odd last byte is dropped: 5 bytes give 2 samples.
    const size_t count = bytes.size() / 2;
    if ( count == 0 ) {
        return 0.0;
    }
    double sum = 0.0;
    for ( size_t i = 0; i < count; i++ ) {
        int16_t sample;
        memcpy( &sample, bytes.data() + 2 * i, 2 );
        sum += static_cast<double>( sample ) * sample;
    }
    return std::sqrt( sum / count );
}
