// SDL's audio for one test, on a driver of the test's choice; the sound output is closed and
// SDL shut down when the session ends.
#pragma once

#include <string>

class AudioSession {
public:
    // driver is what SDL_AUDIODRIVER names; captureFile is where the "disk" driver writes.
    explicit    AudioSession( const char *driver, const std::string &captureFile = "" );
                ~AudioSession();
                AudioSession( const AudioSession & ) = delete;
    AudioSession &operator=( const AudioSession & ) = delete;
};

// A capture path no driver can open: its folder does not exist.
extern const char *const unopenableCapture;

// Root mean square of a capture of signed 16-bit samples.
double RmsOf16BitSamples( const std::string &bytes );
