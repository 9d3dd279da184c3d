// The audio device and the software mixer: the modes, the flags and the callback's silence.
#include <gtest/gtest.h>

#include <algorithm>
#include <mikmod.h>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "AudioSession.h"
#include "sound/SoundOutput.h"

namespace {

const UWORD softMixing = DMODE_SOFT_MUSIC | DMODE_SOFT_SNDFX;

struct ModeCase {
    const char *name;
    int         rate;
    unsigned    bits;
    bool        interpolate;
    UWORD       mode;               // the mixer's mode once the device granted the request
};

void PrintTo( const ModeCase &c, std::ostream *out ) {
    *out << c.name;
}

const ModeCase modeCases[] = {
    { "Stereo16Bit", 44100, 16, false, DMODE_STEREO | DMODE_16BITS | softMixing },
    { "Stereo16BitInterpolated", 44100, 16, true, DMODE_STEREO | DMODE_16BITS | DMODE_INTERP | softMixing },
    { "EightBitsAsked", 22050, 8, false, DMODE_STEREO | softMixing },
    { "FifteenBitsGiveEight", 44100, 15, false, DMODE_STEREO | softMixing },
    { "ThirtyTwoBitsGiveEight", 48000, 32, true, DMODE_STEREO | DMODE_INTERP | softMixing },
};

class SoundOutputMode : public testing::TestWithParam<ModeCase> {};

}  // namespace

TEST_P( SoundOutputMode, MixesInSoftwareInTheGrantedFormat ) {
    const ModeCase &c = GetParam();
    AudioSession session( "dummy" );
    EXPECT_TRUE( OpenSound( c.rate, c.bits, 4096, 4, c.interpolate ) );
    EXPECT_EQ( md_mode, c.mode );
    EXPECT_EQ( md_mixfreq, c.rate );
    EXPECT_TRUE( soundDeviceOpen );
    EXPECT_TRUE( soundMixerInitialised );
    EXPECT_FALSE( soundRunning );
}

INSTANTIATE_TEST_SUITE_P( Table, SoundOutputMode, testing::ValuesIn( modeCases ),
                          []( const testing::TestParamInfo<ModeCase> &info ) { return info.param.name; } );

// The library must not pick an output of its own (a second stream on a desktop, a failed
// initialisation headless) nor offer one that writes a file: only the no-sound driver is
// registered, and its initialisation succeeds.
TEST( SoundOutput, MixerRunsOnTheNoSoundDriverAlone ) {
    AudioSession session( "dummy" );
    MikMod_errno = 0;
    // With a real output of the library's own, its initialisation can close our device from
    // under the lock and never return: end the process rather than hang the suite.
    alarm( 30 );
    OpenSound( 44100, 16, 4096, 4, false );
    alarm( 0 );
    EXPECT_EQ( MikMod_errno, 0 ) << MikMod_strerror( MikMod_errno );
    EXPECT_EQ( md_driver, &drv_nos );
    char *drivers = MikMod_InfoDriver();
    ASSERT_NE( drivers, nullptr );
    EXPECT_EQ( std::string( drivers ).find( '\n' ), std::string::npos ) << drivers;
    MikMod_free( drivers );
}

TEST( SoundOutput, PausesAndResumesOnlyAnOpenDevice ) {
    AudioSession session( "dummy" );
    OpenSound( 44100, 16, 4096, 4, false );
    EXPECT_EQ( SDL_GetAudioStatus(), SDL_AUDIO_PAUSED );

    PauseSound();
    EXPECT_FALSE( soundRunning );
    EXPECT_EQ( SDL_GetAudioStatus(), SDL_AUDIO_PAUSED );

    ResumeSound();
    ResumeSound();
    EXPECT_TRUE( soundRunning );
    EXPECT_EQ( SDL_GetAudioStatus(), SDL_AUDIO_PLAYING );

    PauseSound();
    EXPECT_FALSE( soundRunning );
    EXPECT_EQ( SDL_GetAudioStatus(), SDL_AUDIO_PAUSED );

    ResumeSound();
    CloseSound();
    EXPECT_FALSE( soundRunning );
    EXPECT_FALSE( soundDeviceOpen );
    EXPECT_FALSE( soundMixerInitialised );
    EXPECT_EQ( SDL_GetAudioStatus(), SDL_AUDIO_STOPPED );
    CloseSound();
    EXPECT_FALSE( soundMixerInitialised );

    // Closed is where it started: the device and the mixer open again.
    OpenSound( 44100, 16, 4096, 4, false );
    EXPECT_TRUE( soundDeviceOpen );
    EXPECT_TRUE( soundMixerInitialised );
}

TEST( SoundOutput, DeviceThatCannotOpenIsLoggedAndTheMixerStillStarts ) {
    AudioSession session( "disk", unopenableCapture );
    MikMod_errno = 0;
    testing::internal::CaptureStderr();
    EXPECT_TRUE( OpenSound( 44100, 16, 4096, 4, false ) );
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ( err.rfind( "Audio Init Error [", 0 ), 0u ) << err;
    EXPECT_NE( err.find( unopenableCapture ), std::string::npos ) << err;
    EXPECT_EQ( err.substr( err.size() - 2 ), "]\n" ) << err;
    EXPECT_EQ( err.find( '\n' ), err.size() - 1 ) << err;

    EXPECT_FALSE( soundDeviceOpen );
    EXPECT_TRUE( soundMixerInitialised );
    EXPECT_EQ( MikMod_errno, 0 ) << MikMod_strerror( MikMod_errno );
    ResumeSound();
    EXPECT_FALSE( soundRunning );

    CloseSound();
    EXPECT_FALSE( soundMixerInitialised );
}

TEST( SoundOutput, CallbackPlaysSilenceWithoutAModule ) {
    struct { unsigned bits; Uint8 silence; } cases[] = { { 16, 0x00 }, { 8, 0x80 } };
    for ( const auto &c : cases ) {
        AudioSession session( "dummy" );
        OpenSound( 44100, c.bits, 4096, 4, false );
        std::vector<Uint8> buffer( 16384, 0x55 );
        MixAudio( nullptr, buffer.data(), static_cast<int>( buffer.size() ) );
        EXPECT_EQ( std::count( buffer.begin(), buffer.end(), c.silence ), 16384 ) << c.bits << " bits";
    }
}

// A program that pulls the mixer itself opens no device: SDL's audio is not even initialised.
TEST( SoundOutput, MixerWithoutADeviceTakesTheFormatAskedFor ) {
    const struct { unsigned bits; bool interpolate; UWORD mode; Uint8 silence; } cases[] = {
        { 16, false, DMODE_STEREO | DMODE_16BITS | softMixing, 0x00 },
        { 8, true, DMODE_STEREO | DMODE_INTERP | softMixing, 0x80 },
    };
    for ( const auto &c : cases ) {
        SDL_Init( SDL_INIT_TIMER );
        MikMod_errno = 0;
        OpenMixer( 44100, c.bits, 4, c.interpolate );
        EXPECT_EQ( MikMod_errno, 0 ) << MikMod_strerror( MikMod_errno );
        EXPECT_EQ( md_mode, c.mode ) << c.bits << " bits";
        EXPECT_EQ( md_mixfreq, 44100 );
        EXPECT_TRUE( soundMixerPulled );
        EXPECT_TRUE( soundMixerInitialised );
        EXPECT_FALSE( soundDeviceOpen );
        EXPECT_EQ( SDL_WasInit( SDL_INIT_AUDIO ), 0u );
        ResumeSound();
        EXPECT_FALSE( soundRunning );
        std::vector<Uint8> buffer( 4096, 0x55 );
        MixAudio( nullptr, buffer.data(), static_cast<int>( buffer.size() ) );
        EXPECT_EQ( std::count( buffer.begin(), buffer.end(), c.silence ), 4096 ) << c.bits << " bits";

        CloseSound();
        EXPECT_FALSE( soundMixerPulled );
        EXPECT_FALSE( soundMixerInitialised );
        SDL_Quit();
    }
}
