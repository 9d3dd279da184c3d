// The audio device and libmikmod's software mixer, pulled from SDL's audio callback.
#pragma once

#include <SDL.h>

// Opens the device and the mixer; always true, the device's fate is in soundDeviceOpen.
bool    OpenSound( int rate, unsigned int bits, Uint16 samples, int soundEffectVoices, bool interpolate );
// The mixer alone, in the format asked for, with no device: the program pulls MixAudio itself
// on its own thread, and the music plays as it does so. CloseSound shuts it down.
void    OpenMixer( int rate, unsigned int bits, int soundEffectVoices, bool interpolate );
void    ResumeSound();      // unpauses an open, paused device
void    PauseSound();       // pauses an open, running device
void    CloseSound();       // pauses, closes the device, shuts the mixer down
// The device callback: fills exactly length bytes, mixed music or silence.
void    MixAudio( void *userdata, Uint8 *buffer, int length );

extern bool soundDeviceOpen;        // the audio device is open
extern bool soundMixerInitialised;  // the module library must be shut down
extern bool soundRunning;           // the device is unpaused
extern bool soundMixerPulled;       // opened by OpenMixer: the program mixes, no device
