#include "sound/SoundOutput.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mikmod.h>

#include "diag/LogLine.h"
#include "sound/HeardClock.h"
#include "sound/OutputLatency.h"

bool soundDeviceOpen = false;
bool soundMixerInitialised = false;
bool soundRunning = false;
bool soundMixerPulled = false;
int64_t soundMixedFrames = 0;
AudioDeviceOpener openAudioDevice = SDL_OpenAudio;
// What the sound server and its sink hold once the device has taken a buffer, where the output
// reports nothing. Measured from outside with tools/avsync/measure.sh (SDL's PulseAudio output,
// PulseAudio 16): with the queue modelled as the device buffer alone, the picture came 81 ms
// before the sound.
const int soundOutputLatencyMs = 80;

namespace {

const int deviceChannels = 2;
const UBYTE mixerVolume = 96;
const UBYTE musicVolume = 128;
const UBYTE soundEffectVolume = 128;
const UBYTE panSeparation = 128;
const int highestMixerRate = 65535;     // Hz: md_mixfreq is a 16-bit field
// The module player's tick: 2.5 s / BPM, as the mixer counts it; its tempo is clamped so.
const long tickRateScale = 125;
const long tickBpmScale = 50;
const int lowestBpm = 32;
const int highestBpm = 255;             // unless the module can go higher

// The mixer's record of its ticks. The library mixes tick by tick and calls its player at the
// start of each; the player is wrapped so that each tick's start is recorded with the place it
// begins. The library does not tell where in a mixing call a tick falls, so the tick's length is
// followed here as the library computes it: within one call, the first tick comes after the
// frames left of the last one, each other one tick length after the one before.
MikMod_player_t libraryPlayer = nullptr;
SongSpans songSpans;
HeardClock heardClock;
int64_t tickLeft = 0;                   // frames of the current tick still to mix
int64_t callStart = 0;                  // the mixing call under way: its first frame
int64_t callFrames = 0;                 // and its length
int64_t nextTickOffset = 0;             // frames into the call where the next tick starts

// What the output reports of its queue, watched from the first estimate of the sound heard on.
const int64_t sourceWaitUs = 2000000;   // how long a report may take before the model is named
int64_t deviceBufferFrames = 0;         // the buffer the device asks for
int64_t modelQueuedFrames = 0;          // the queue where nothing reports
bool latencyWatched = false;            // OutputLatencyOpen has been called for this device
int64_t watchedSinceUs = 0;
const char *sourceSaid = nullptr;       // the source of the queue last named on stderr

// Frames of one tick at the tempo the player has just set.
int64_t TickFrames( const MODULE *module ) {
    int bpm = module->bpm + module->relspd;
    const int highest = ( module->flags & UF_HIGHBPM ) != 0 ? bpm : highestBpm;
    bpm = std::clamp( bpm, lowestBpm, std::max( highest, lowestBpm ) );
    return static_cast<int64_t>( md_mixfreq ) * tickRateScale / ( bpm * tickBpmScale );
}

// The library's player, then the record of the tick it has begun. A tick the count did not
// expect in this call is put at its last frame: the count follows the library again from there.
void PlayTick() {
    libraryPlayer();
    const MODULE *module = Player_GetModule();
    if ( module == nullptr ) {
        return;
    }
    const int64_t offset = std::min( nextTickOffset, std::max<int64_t>( callFrames - 1, 0 ) );
    songSpans.Record( callStart + offset, SongPlace{ module->sngpos, module->patpos } );
    nextTickOffset = offset + TickFrames( module );
}

int FrameBytes() {
    return ( ( md_mode & DMODE_STEREO ) != 0 ? 2 : 1 ) * ( ( md_mode & DMODE_16BITS ) != 0 ? 2 : 1 );
}

// Fills length bytes with the music or with silence, and counts the frames.
void Mix( Uint8 *buffer, int length ) {
    SBYTE *bytes = reinterpret_cast<SBYTE *>( buffer );
    const int64_t frames = length / FrameBytes();
    if ( Player_Active() ) {
        callStart = soundMixedFrames;
        callFrames = frames;
        nextTickOffset = tickLeft;
        VC_WriteBytes( bytes, static_cast<ULONG>( length ) );
        tickLeft = std::max<int64_t>( nextTickOffset - frames, 0 );
    } else {
        VC_SilenceBytes( bytes, static_cast<ULONG>( length ) );
        // With the output disabled, the next start of the player begins with a tick.
        if ( !MikMod_Active() ) {
            tickLeft = 0;
        }
    }
    soundMixedFrames += frames;
}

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

bool MixerRateFits( int rate ) {
    return rate > 0 && rate <= highestMixerRate;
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

// The player wrapped once for the process, like the loaders.
void WrapPlayerOnce() {
    if ( libraryPlayer == nullptr ) {
        libraryPlayer = MikMod_RegisterPlayer( PlayTick );
    }
}

// The library's global settings and its initialisation on the no-sound driver, which opens no
// device and writes no file; its initialisation sets up the software mixer that MixAudio pulls.
// The record of ticks and the heard clock start afresh with it.
void InitMixer( UWORD mode, int rate, int soundEffectVoices, int64_t queuedFrames ) {
    md_mode = mode;
    md_mixfreq = static_cast<UWORD>( rate );
    md_device = 0;
    md_volume = mixerVolume;
    md_musicvolume = musicVolume;
    md_sndfxvolume = soundEffectVolume;
    md_pansep = panSeparation;
    md_reverb = 0;

    RegisterLoadersOnce();
    WrapPlayerOnce();
    MikMod_RegisterDriver( &drv_nos );
    MikMod_Init( "" );
    soundMixerInitialised = true;
    MikMod_SetNumVoices( -1, soundEffectVoices );

    songSpans.Clear();
    soundMixedFrames = 0;
    tickLeft = 0;
    heardClock.Reset( rate, queuedFrames );
}

}  // namespace

bool OpenSound( int rate, unsigned int bits, Uint16 samples, int soundEffectVoices, bool interpolate ) {
    soundRunning = false;
    if ( !MixerRateFits( rate ) ) {
        LogLine( "Audio Init Error [%d Hz does not fit the mixer]", rate );
        return false;
    }

    SDL_AudioSpec desired = {};
    desired.freq = rate;
    desired.format = bits == 16 ? AUDIO_S16 : AUDIO_U8;
    desired.channels = deviceChannels;
    desired.samples = samples;
    desired.callback = MixAudio;
    desired.userdata = nullptr;
    SDL_AudioSpec granted = {};

    soundDeviceOpen = true;
    if ( openAudioDevice( &desired, &granted ) < 0 ) {
        LogLine( "Audio Init Error [%s]", SDL_GetError() );
        soundDeviceOpen = false;
    } else if ( !MixerRateFits( granted.freq ) ) {
        LogLine( "Audio Init Error [the device plays at %d Hz, which the mixer cannot take]", granted.freq );
        SDL_CloseAudio();
        soundDeviceOpen = false;
    }
    if ( !soundDeviceOpen ) {
        // Nothing will be played; the mixer takes the format that was asked for.
        granted = desired;
    }

    // The device is open but paused: the callback does not run yet. The lock still orders
    // these writes before the first callback for any observer.
    const int64_t queuedFrames = granted.samples + static_cast<int64_t>( granted.freq ) * soundOutputLatencyMs / 1000;
    deviceBufferFrames = granted.samples;
    modelQueuedFrames = queuedFrames;
    SDL_LockAudio();
    InitMixer( MixerMode( granted.channels, granted.format, interpolate ), granted.freq, soundEffectVoices, queuedFrames );
    SDL_UnlockAudio();
    return true;
}

bool OpenSound( const SoundSettings &settings ) {
    return OpenSound( settings.rate, settings.bits, settings.deviceFrames, settings.soundEffectVoices,
                      settings.interpolate );
}

bool OpenMixer( int rate, unsigned int bits, int soundEffectVoices, bool interpolate ) {
    soundRunning = false;
    if ( !MixerRateFits( rate ) ) {
        LogLine( "Audio Init Error [%d Hz does not fit the mixer]", rate );
        return false;
    }
    soundMixerPulled = true;
    const Uint16 format = bits == 16 ? AUDIO_S16 : AUDIO_U8;
    InitMixer( MixerMode( deviceChannels, format, interpolate ), rate, soundEffectVoices, 0 );
    return true;
}

bool OpenMixer( const SoundSettings &settings ) {
    return OpenMixer( settings.rate, settings.bits, settings.soundEffectVoices, settings.interpolate );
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
    if ( latencyWatched ) {
        OutputLatencyClose();
        latencyWatched = false;
        sourceSaid = nullptr;
    }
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
    MixAudioAt( buffer, length, SoundNowUs() );
}

void MixAudioAt( Uint8 *buffer, int length, int64_t nowUs ) {
    heardClock.Request( nowUs, soundMixedFrames + length / FrameBytes() );
    Mix( buffer, length );
}

void PullMixer( int64_t untilFrame ) {
    const int scratchFrames = 1024;
    Uint8 scratch[scratchFrames * 4];
    const int frameBytes = FrameBytes();
    while ( soundMixedFrames < untilFrame ) {
        const int64_t frames = std::min<int64_t>( untilFrame - soundMixedFrames, scratchFrames );
        Mix( scratch, static_cast<int>( frames ) * frameBytes );
    }
}

HeardSound HeardAt( int64_t nowUs, int extraLatencyMs ) {
    if ( soundDeviceOpen && !latencyWatched ) {
        OutputLatencyOpen( heardClock.rate );
        latencyWatched = true;
        watchedSinceUs = nowUs;
    }
    int64_t reportedUs = 0;
    const bool reported = latencyWatched && OutputLatencyRead( nowUs, reportedUs );
    if ( latencyWatched && ( reported || nowUs - watchedSinceUs >= sourceWaitUs ) ) {
        const char *source = OutputLatencySource();
        if ( sourceSaid == nullptr || strcmp( source, sourceSaid ) != 0 ) {
            LogLine( "Heard clock: the output's queue taken from %s", source );
            sourceSaid = source;
        }
    }

    SDL_LockAudio();
    if ( latencyWatched ) {
        heardClock.queuedFrames =
            reported ? deviceBufferFrames + reportedUs * heardClock.rate / 1000000 : modelQueuedFrames;
    }
    const int64_t extraFrames = static_cast<int64_t>( heardClock.rate ) * extraLatencyMs / 1000;
    HeardSound heard;
    heard.frame = heardClock.HeardAt( nowUs, extraFrames );
    heard.place = songSpans.At( heard.frame );
    SDL_UnlockAudio();
    return heard;
}

int64_t SoundNowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch() )
        .count();
}
