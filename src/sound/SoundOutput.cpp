#include "sound/SoundOutput.h"

#include <mikmod.h>

#include "diag/LogLine.h"

bool soundDeviceOpen = false;
bool soundMixerInitialised = false;
bool soundRunning = false;
bool soundMixerPulled = false;

namespace {

const int deviceChannels = 2;
const UBYTE mixerVolume = 96;
const UBYTE musicVolume = 128;
const UBYTE soundEffectVolume = 128;
const UBYTE panSeparation = 128;

// The software mixer's format, from what the device granted. The library mixes in software
// only when the mode says so; without these two bits its voice set-up fails.
UWORD MixerMode( Uint8 channels, Uint16 format, bool interpolate ) {
    UWORD mode = 0;
    if ( channels > 1 ) {
        mode = DMODE_STEREO;
    }
    if ( ( format & 0xFF ) == 16 ) {
        mode |= DMODE_16BITS;
    }
    if ( interpolate ) {
        mode |= DMODE_INTERP;
    }
    return mode | DMODE_SOFT_MUSIC | DMODE_SOFT_SNDFX;
}

// The library keeps its loaders for the whole process, and registering them a second time
// turns its list into a loop that never ends: a device opened again after CloseSound must
// not register them again.
void RegisterLoadersOnce() {
    CHAR *loaders = MikMod_InfoLoader();
    if ( loaders == nullptr ) {
        MikMod_RegisterAllLoaders();
    } else {
        MikMod_free( loaders );
    }
}

// The library's global settings and its initialisation on the no-sound driver, which opens no
// device and writes no file; its initialisation sets up the software mixer that MixAudio pulls.
void InitMixer( UWORD mode, int rate, int soundEffectVoices ) {
    md_mode = mode;
    md_mixfreq = static_cast<UWORD>( rate );
    md_device = 0;
    md_volume = mixerVolume;
    md_musicvolume = musicVolume;
    md_sndfxvolume = soundEffectVolume;
    md_pansep = panSeparation;
    md_reverb = 0;

    RegisterLoadersOnce();
    MikMod_RegisterDriver( &drv_nos );
    MikMod_Init( "" );
    soundMixerInitialised = true;
    MikMod_SetNumVoices( -1, soundEffectVoices );
}

}  // namespace

bool OpenSound( int rate, unsigned int bits, Uint16 samples, int soundEffectVoices, bool interpolate ) {
    soundRunning = false;

    SDL_AudioSpec desired = {};
    desired.freq = rate;
    desired.format = bits == 16 ? AUDIO_S16 : AUDIO_U8;
    desired.channels = deviceChannels;
    desired.samples = samples;
    desired.callback = MixAudio;
    desired.userdata = nullptr;
    SDL_AudioSpec granted = {};

    soundDeviceOpen = true;
    if ( SDL_OpenAudio( &desired, &granted ) < 0 ) {
        LogLine( "Audio Init Error [%s]", SDL_GetError() );
        soundDeviceOpen = false;
        // Nothing will be played; the mixer takes the format that was asked for.
        granted = desired;
    }

    // The device is open but paused: the callback does not run yet. The lock still orders
    // these writes before the first callback for any observer.
    SDL_LockAudio();
    InitMixer( MixerMode( granted.channels, granted.format, interpolate ), rate, soundEffectVoices );
    SDL_UnlockAudio();
    return true;
}

void OpenMixer( int rate, unsigned int bits, int soundEffectVoices, bool interpolate ) {
    soundRunning = false;
    soundMixerPulled = true;
    const Uint16 format = bits == 16 ? AUDIO_S16 : AUDIO_U8;
    InitMixer( MixerMode( deviceChannels, format, interpolate ), rate, soundEffectVoices );
}

void ResumeSound() {
    if ( soundDeviceOpen && !soundRunning ) {
        SDL_PauseAudio( 0 );
        soundRunning = true;
    }
}

void PauseSound() {
    if ( soundDeviceOpen && soundRunning ) {
        SDL_PauseAudio( 1 );
        soundRunning = false;
    }
}

void CloseSound() {
    PauseSound();
    if ( soundDeviceOpen ) {
        SDL_CloseAudio();
    }
    // The device is closed, so no callback can be mixing any more.
    if ( soundMixerInitialised ) {
        MikMod_Exit();
    }
    soundDeviceOpen = false;
    soundMixerInitialised = false;
    soundMixerPulled = false;
}

void MixAudio( void *, Uint8 *buffer, int length ) {
    SBYTE *bytes = reinterpret_cast<SBYTE *>( buffer );
    if ( Player_Active() ) {
        VC_WriteBytes( bytes, static_cast<ULONG>( length ) );
    } else {
        VC_SilenceBytes( bytes, static_cast<ULONG>( length ) );
    }
}
