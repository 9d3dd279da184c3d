// The sound heard, estimated from the device's requests: the mixer's record of its ticks against
// the module mixed frame by frame, and a device of the test's own that calls back at chosen times.
#include <gtest/gtest.h>

#include <SDL.h>
#include <fstream>
#include <string>
#include <vector>

#include "AudioSession.h"
#include "sound/HeardClock.h"
#include "sound/Music.h"
#include "sound/SoundOutput.h"
#include "support/ModuleFixture.h"
#include "support/Process.h"

namespace {

const int bufferFrames = demoSound.deviceFrames;
const int bufferBytes = bufferFrames * demoFrameBytes;

// Three ticks a row at 150 BPM: a tick of 735 frames, a row of 2205 (50 ms): the device buffers
// of 4096 frames end inside rows and inside ticks.
ModuleShape ThreeTicksARow() {
    ModuleShape shape;
    shape.speed = 3;
    shape.bpm = 150;
    return shape;
}

class HeardSoundTest : public testing::Test {
protected:
    void SetUp() override {
        folder = MakeTempDir( "heard" );
        modulePath = folder + "/song.xm";
        std::ofstream( modulePath, std::ios::binary ) << MakeModule( ThreeTicksARow() );
    }
    void TearDown() override { RemoveTree( folder ); }

    // The place of every frame up to frames, the module mixed one frame at a time: after each
    // frame the player has begun the tick that sounds in it.
    std::vector<SongPlace> PlacesFrameByFrame( int64_t frames ) {
        SDL_Init( SDL_INIT_TIMER );
        OpenMixer( demoSound );
        std::vector<SongPlace> places;
        {
            Music music;
            music.Load( modulePath.c_str() );
            music.Start();
            Uint8 frame[demoFrameBytes];
            for ( int64_t f = 0; f < frames; f++ ) {
                MixAudio( nullptr, frame, demoFrameBytes );
                places.push_back( SongPlace{ music.Position(), music.Row() } );
            }
        }
        CloseSound();
        SDL_Quit();
        return places;
    }

    std::string folder;
    std::string modulePath;
};

}  // namespace

// The device asks every 92.88 ms, once 4 ms late, once 3 ms early, then stalls for half a
// second; a frame is drawn every 7 ms. At each frame the place reported is the module's at the
// estimated heard frame. The estimate follows the regular line of the requests within a
// millisecond through the late and the early one, never goes back, and holds at the last frame
// handed while the device stalls.
TEST_F( HeardSoundTest, EachFrameSeesTheModulesPlaceAtTheHeardFrame ) {
    const int requests = 40;
    const int stallAt = 30;
    const int64_t stallUs = 500000;
    const std::vector<SongPlace> truth = PlacesFrameByFrame( int64_t( requests ) * bufferFrames );

    const int64_t firstUs = 1000000;
    std::vector<int64_t> requestUs;
    for ( int k = 0; k < requests; k++ ) {
        int64_t at = firstUs + int64_t( k ) * bufferFrames * 1000000 / demoSound.rate;
        at += k == 12 ? 4000 : k == 20 ? -3000 : 0;
        at += k >= stallAt ? stallUs : 0;
        requestUs.push_back( at );
    }

    AudioSession session( "dummy" );
    ASSERT_TRUE( OpenSound( demoSound ) );
    ASSERT_TRUE( soundDeviceOpen );
    const int64_t queued = bufferFrames + int64_t( demoSound.rate ) * soundOutputLatencyMs / 1000;
    Music music;
    music.Load( modulePath.c_str() );
    // The device stays paused: its requests are the test's.
    SDL_LockAudio();
    Player_Start( music.module );
    Player_SetVolume( 60 );
    SDL_UnlockAudio();

    std::vector<Uint8> buffer( bufferBytes );
    size_t next = 0;
    int64_t handed = 0;
    int64_t last = INT64_MIN;
    int rowChanges = 0;
    int held = 0;
    SongPlace previous;
    const int64_t millisecond = demoSound.rate / 1000;
    for ( int64_t nowUs = firstUs; nowUs < requestUs.back() + 200000; nowUs += 7000 ) {
        while ( next < requestUs.size() && requestUs[next] <= nowUs ) {
            MixAudioAt( buffer.data(), bufferBytes, requestUs[next] );
            handed += bufferFrames;
            next++;
        }
        const HeardSound heard = HeardAt( nowUs, 0 );
        const SongPlace expected = heard.frame < 0 ? SongPlace() : truth.at( size_t( heard.frame ) );
        ASSERT_EQ( heard.place.position, expected.position ) << "at " << nowUs << " us, frame " << heard.frame;
        ASSERT_EQ( heard.place.row, expected.row ) << "at " << nowUs << " us, frame " << heard.frame;
        EXPECT_GE( heard.frame, last );
        EXPECT_LT( heard.frame, handed );

        // The requests' regular line: the first buffer, less the queue, plus the time since.
        const int64_t regular = bufferFrames - queued + ( nowUs - firstUs ) * demoSound.rate / 1000000;
        if ( next < size_t( stallAt ) ) {
            EXPECT_NEAR( heard.frame, regular, millisecond ) << "at " << nowUs << " us";
        }
        held += heard.frame == handed - 1;
        rowChanges += heard.place.row != previous.row;
        previous = heard.place;
        last = heard.frame;
    }
    // Held for most of the stall, past what the queue covers; rows of 50 ms seen change about 70 times.
    EXPECT_GE( held, 40 );
    EXPECT_GE( rowChanges, 60 );
    music.Free();
}

// The estimate alone: the line is the median of the latest requests' lines, so a late or an
// early request does not move it, a lasting shift moves it once it holds for more than half the
// requests kept; one half a buffer off (a stall) is taken as it is, yet never takes the estimate
// back; a stalled device holds it.
TEST( HeardClock, FollowsTheRequestsMedianAndHoldsOnAStall ) {
    HeardClock clock;
    clock.Reset( 1000, 150 );                       // 1 frame a ms, 150 frames queued
    EXPECT_EQ( clock.HeardAt( 0, 0 ), -1 );
    clock.Request( 0, 100 );                        // buffers of 100 frames
    EXPECT_EQ( clock.HeardAt( 0, 0 ), -50 );
    EXPECT_EQ( clock.HeardAt( 60000, 0 ), 10 );
    EXPECT_EQ( clock.HeardAt( 60000, 30 ), 10 );    // never back
    clock.Request( 108000, 200 );                   // 8 ms late: its own line is 8 frames lower
    EXPECT_EQ( clock.HeardAt( 108000, 0 ), 58 );
    clock.Request( 300000, 300 );                   // 100 ms late: taken as it is
    EXPECT_EQ( clock.HeardAt( 300000, 0 ), 150 );
    EXPECT_EQ( clock.HeardAt( 300000, 0 ), 150 );
    EXPECT_EQ( clock.HeardAt( 310000, 0 ), 160 );
    EXPECT_EQ( clock.HeardAt( 900000, 0 ), 299 );   // stalled: the last frame handed

    // Regular requests every 100 ms from 1 s on, one 20 ms late, one 15 ms early: the line
    // stays theirs (heard 150 frames behind the latest buffer's end at its request).
    clock.Reset( 1000, 150 );
    int64_t handed = 0;
    for ( int k = 0; k < 20; k++ ) {
        handed += 100;
        clock.Request( 1000000 + k * 100000 + ( k == 8 ? 20000 : k == 12 ? -15000 : 0 ), handed );
        EXPECT_EQ( clock.HeardAt( 1000000 + k * 100000 + 30000, 0 ), handed - 150 + 30 ) << "request " << k;
    }
    // From there every request 10 ms later: the line moves when more than half of the 31 kept
    // are as late (the 15th such request, with the one 20 ms late).
    for ( int k = 20; k < 40; k++ ) {
        handed += 100;
        clock.Request( 1000000 + k * 100000 + 10000, handed );
        EXPECT_EQ( clock.HeardAt( 1000000 + k * 100000 + 40000, 0 ), handed - 150 + ( k - 20 < 14 ? 40 : 30 ) ) << "request " << k;
    }
}

namespace {

int grantedRate = 0;

// The dummy device, reporting the rate the test chooses as the one granted.
int OpenGrantingRate( SDL_AudioSpec *desired, SDL_AudioSpec *granted ) {
    const int result = SDL_OpenAudio( desired, granted );
    granted->freq = grantedRate;
    return result;
}

}  // namespace

// A device that grants another rate than asked: the mixer runs at the granted rate, so that a
// second of sound is a second of song (50 rows at 20 ms); a rate beyond the mixer's 16-bit field
// is refused like a device that does not open, and the mixer keeps the rate asked for.
TEST( SoundRate, MixesAtTheGrantedRateAndRefusesOneTooHigh ) {
    const struct { int granted; bool open; int mixerRate; } cases[] = {
        { 44100, true, 44100 }, { 48000, true, 48000 }, { 22050, true, 22050 }, { 96000, false, 44100 },
    };
    const std::string folder = MakeTempDir( "rate" );
    const std::string modulePath = folder + "/song.xm";
    std::ofstream( modulePath, std::ios::binary ) << MakeModule( ModuleShape() );
    for ( const auto &c : cases ) {
        AudioSession session( "dummy" );
        grantedRate = c.granted;
        openAudioDevice = OpenGrantingRate;
        testing::internal::CaptureStderr();
        EXPECT_TRUE( OpenSound( demoSound ) );
        const std::string err = testing::internal::GetCapturedStderr();
        openAudioDevice = SDL_OpenAudio;
        EXPECT_EQ( soundDeviceOpen, c.open ) << c.granted;
        EXPECT_EQ( md_mixfreq, c.mixerRate ) << c.granted;
        EXPECT_EQ( err.empty(), c.open ) << c.granted << ": " << err;
        if ( !c.open ) {
            EXPECT_NE( err.find( "96000 Hz" ), std::string::npos ) << err;
            continue;
        }
        Music music;
        music.Load( modulePath.c_str() );
        SDL_LockAudio();
        Player_Start( music.module );
        SDL_UnlockAudio();
        std::vector<Uint8> second( size_t( c.mixerRate ) * demoFrameBytes );
        MixAudioAt( second.data(), int( second.size() ), 0 );
        // The fiftieth row, row 1 of position 3, began at 980 ms; the fifty-first at 1000 ms.
        EXPECT_EQ( music.Position(), 3 ) << c.granted;
        EXPECT_EQ( music.Row(), 1 ) << c.granted;
        music.Free();
    }
    RemoveTree( folder );
}

TEST( SoundRate, ARateAskedForThatDoesNotFitOpensNothing ) {
    AudioSession session( "dummy" );
    testing::internal::CaptureStderr();
    EXPECT_FALSE( OpenSound( 70000, 16, 4096, 4, false ) );
    EXPECT_FALSE( OpenMixer( 70000, 16, 4, false ) );
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE( err.find( "70000 Hz" ), std::string::npos ) << err;
    EXPECT_FALSE( soundDeviceOpen );
    EXPECT_FALSE( soundMixerInitialised );
}
