// The audio device and libmikmod's software mixer, pulled from SDL's audio callback. The mixer
// keeps a record of where each of its ticks starts with the song's place, and the device's
// requests give the clock of the sound heard.
#pragma once

#include <SDL.h>
#include <cstdint>

#include "sound/SongSpans.h"
#include "sound/SoundSettings.h"

// Opens the device and the mixer. The mixer runs at the rate the device granted; a granted rate
// the mixer cannot take (above 65535 Hz) is refused like a device that does not open. True unless
// the rate asked for does not fit the mixer, when nothing is opened; the device's fate is in
// soundDeviceOpen.
bool    OpenSound( int rate, unsigned int bits, Uint16 samples, int soundEffectVoices, bool interpolate );
bool    OpenSound( const SoundSettings &settings );
// The mixer alone, in the format asked for, with no device: the program pulls MixAudio itself
// on its own thread, and the music plays as it does so. CloseSound shuts it down. False, nothing
// opened, when the rate does not fit the mixer.
bool    OpenMixer( int rate, unsigned int bits, int soundEffectVoices, bool interpolate );
bool    OpenMixer( const SoundSettings &settings );
void    ResumeSound();      // unpauses an open, paused device
void    PauseSound();       // pauses an open, running device
void    CloseSound();       // pauses, closes the device, shuts the mixer down
// The device callback: fills exactly length bytes, mixed music or silence.
void    MixAudio( void *userdata, Uint8 *buffer, int length );
// The callback's work for a request that came at nowUs on SoundNowUs's clock: what a device of
// the tests' own calls at the times it chooses.
void    MixAudioAt( Uint8 *buffer, int length, int64_t nowUs );
// The mixer pulled and its sound thrown away up to frame untilFrame since it was opened: the
// music runs silently, as far as the program's clock says.
void    PullMixer( int64_t untilFrame );

// The sound heard at a moment: its frame since the mixer was opened (negative before the first
// sounds) and the song's place in it.
struct HeardSound {
    int64_t     frame;
    SongPlace   place;
};
// What is heard at nowUs, with extraLatencyMs more output latency than the output reports (or
// the model assumes, where it reports nothing); with the device locked. The first call starts
// watching what the output reports, and the source of the queue is named once on stderr.
HeardSound  HeardAt( int64_t nowUs, int extraLatencyMs );
// The output's latency beyond the device buffer that the heard clock's model assumes where the
// output reports nothing, ms.
extern const int soundOutputLatencyMs;
// Microseconds on the steady clock the callback stamps its requests with.
int64_t SoundNowUs();

// The device's opening: SDL_OpenAudio, or a device of the tests' own.
typedef int ( *AudioDeviceOpener )( SDL_AudioSpec *desired, SDL_AudioSpec *granted );
extern AudioDeviceOpener openAudioDevice;

extern bool soundDeviceOpen;        // the audio device is open
extern bool soundMixerInitialised;  // the module library must be shut down
extern bool soundRunning;           // the device is unpaused
extern bool soundMixerPulled;       // opened by OpenMixer: the program mixes, no device
extern int64_t soundMixedFrames;    // sample frames mixed since the mixer was opened
