// The sound heard, estimated from the device's requests: the mixer's record of its ticks against
// the module mixed frame by frame, and a device of the test's own that calls back at chosen times.
#include <gtest/gtest.h>

#include <SDL.h>
#include <algorithm>
#include <cmath>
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

// The device asks every 92.88 ms, once 4 ms late, once 3 ms late, then stalls for half a second;
// a frame is drawn every 7 ms. At each frame the place reported is the module's at the estimated
// heard frame. The estimate follows the regular line of the requests within a millisecond through
// the late ones, never goes back, and holds at the last frame handed while the device stalls.
TEST_F( HeardSoundTest, EachFrameSeesTheModulesPlaceAtTheHeardFrame ) {
    const int requests = 40;
    const int stallAt = 30;
    const int64_t stallUs = 500000;
    const std::vector<SongPlace> truth = PlacesFrameByFrame( int64_t( requests ) * bufferFrames );

    const int64_t firstUs = 1000000;
    std::vector<int64_t> requestUs;
    for ( int k = 0; k < requests; k++ ) {
        int64_t at = firstUs + int64_t( k ) * bufferFrames * 1000000 / demoSound.rate;
        at += k == 12 ? 4000 : k == 20 ? 3000 : 0;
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

// The estimate alone: the line is the earliest of the requests' lines, so a late request does
// not move it and an early one moves it at once; a lasting lateness under 30 ms (here more than a
// quarter buffer) is the server's steps, not a move; more than that for 31 requests in a row, the
// output has moved. One half a buffer off (a stall) is taken as it is, yet never takes the
// estimate back; a stalled device holds it.
TEST( HeardClock, FollowsTheEarliestRequestsAndHoldsOnAStall ) {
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

    // Requests every 100 ms from 1 s on, lateness as given, ms; the estimate 30 ms after each
    // request, against the regular line (heard 150 frames behind the latest buffer's end at its
    // request, 30 frames on).
    struct Step { int requests; int lateMs; int expectedMs; };
    const Step steps[] = {
        { 8, 0, 0 }, { 1, 20, 0 }, { 3, 0, 0 }, { 1, 15, 0 },   // late ones do not move it
        { 1, -5, 5 }, { 5, 0, 5 },                              // an early one does, and holds
        { 40, 12, 5 },                                          // lasting, under 30 ms
        { 30, 40, 5 }, { 1, 40, -40 }, { 5, 40, -40 },          // more, for 31 requests: moved
    };
    clock.Reset( 1000, 150 );
    int64_t handed = 0;
    int k = 0;
    for ( const Step &step : steps ) {
        for ( int n = 0; n < step.requests; n++, k++ ) {
            handed += 100;
            const int64_t regularUs = 1000000 + int64_t( k ) * 100000;
            clock.Request( regularUs + step.lateMs * 1000, handed );
            const int64_t heard = clock.HeardAt( regularUs + step.lateMs * 1000 + 30000, 0 );
            const int64_t regular = handed - 150 + 30 + step.lateMs;
            if ( step.expectedMs >= 0 || n + 1 == step.requests ) {
                EXPECT_EQ( heard, regular + step.expectedMs ) << "request " << k;
            }
        }
    }
}

// A device at its true rate behind a sound server that takes sound in quanta: the device asks
// for a buffer at the first quantum's end where the server has room for it, a scheduling delay of
// up to 2 ms later. The lateness walks through the quantum as the buffer's period and the quantum
// beat against each other; for three minutes the estimate stays within 2 ms of the frame the
// server plays, from the first quantum's beat on (and within one quantum before it).
TEST( HeardClock, StaysOnADeviceAtItsTrueRateForMinutes ) {
    struct Device { int rate; int quantumFrames; int bufferFrames; };
    const Device devices[] = {
        { 44100, 1169, 4096 },      // 26.5 ms quanta
        { 48000, 1024, 4096 },      // 21.3 ms
        { 44100, 441, 1024 },       // 10 ms, a smaller buffer
    };
    for ( const Device &device : devices ) {
        const int64_t rate = device.rate;
        const int64_t target = device.bufferFrames + device.quantumFrames;    // the server's fill
        const int64_t sinkFrames = device.quantumFrames;                      // behind the server's reading
        HeardClock clock;
        clock.Reset( device.rate, target + sinkFrames );
        const int64_t startUs = 5000000;
        const int64_t durationUs = 180000000;
        const int64_t settleUs = 30000000;
        uint32_t random = 12345;
        int64_t handed = device.bufferFrames;
        clock.Request( startUs, handed );
        double worstMs = 0;
        double worstEarlyMs = 0;
        int64_t nextFrameUs = startUs;
        for ( int64_t quantum = 1;; quantum++ ) {
            const int64_t endUs = startUs + quantum * device.quantumFrames * 1000000 / rate;
            if ( endUs > startUs + durationUs ) {
                break;
            }
            // Frames drawn every 7 ms up to this quantum's end, against the frame played then.
            for ( ; nextFrameUs < endUs; nextFrameUs += 7000 ) {
                const int64_t truth = ( nextFrameUs - startUs ) * rate / 1000000 - sinkFrames;
                const double offMs = double( clock.HeardAt( nextFrameUs, 0 ) - truth ) * 1000 / rate;
                double &worst = nextFrameUs - startUs < settleUs ? worstEarlyMs : worstMs;
                worst = std::max( worst, std::abs( offMs ) );
            }
            const int64_t consumed = quantum * device.quantumFrames;
            while ( handed - consumed <= target - device.bufferFrames ) {
                random = random * 1103515245 + 12345;
                handed += device.bufferFrames;
                clock.Request( endUs + ( random >> 16 ) % 2000, handed );
            }
        }
        const double quantumMs = device.quantumFrames * 1000.0 / rate;
        EXPECT_LE( worstMs, 2.0 ) << device.rate << " Hz, quanta of " << device.quantumFrames;
        EXPECT_LE( worstEarlyMs, quantumMs ) << device.rate << " Hz, quanta of " << device.quantumFrames;
    }
}

// The estimate across the filling of its 45 s window, on a server as the rig's servers behave: the
// device hands its first two buffers at once, a fresh sink holds two seconds before the stream
// plays, then the server takes sound in quanta and the device asks at the first quantum's end
// with room, up to 2 ms late; the device's clock runs off the steady clock by the given ppm. The
// mean offset from the frame the server plays is the same before the window is full (23-38 s)
// and after it (53-70 s, 90-125 s), and a moment's offset stays within 2 ms of its stretch's mean.
TEST( HeardClock, HoldsItsOffsetWhenItsWindowFills ) {
    struct Device { int rate; int quantumFrames; int ppm; };
    const Device devices[] = {
        { 44100, 1169, 0 }, { 44100, 1169, 94 }, { 44100, 1024, -50 }, { 48000, 1024, 30 },
    };
    const int bufferFrames = 4096;
    struct Stretch { double fromS, toS; };
    const Stretch stretches[] = { { 23, 38 }, { 53, 70 }, { 90, 125 } };
    for ( const Device &device : devices ) {
        const int64_t rate = device.rate;
        const int64_t target = bufferFrames + device.quantumFrames;
        const int64_t sinkFrames = device.quantumFrames;
        const int64_t holdUs = 2000000;
        // Steady us of the device's frame f played out of the sink, from the stream's start.
        const double usPerFrame = 1e6 / ( rate * ( 1.0 + device.ppm * 1e-6 ) );
        HeardClock clock;
        clock.Reset( device.rate, target + sinkFrames );
        const int64_t startUs = 7000000;
        uint32_t random = 4242 + device.ppm;
        int64_t handed = 2 * bufferFrames;
        clock.Request( startUs, bufferFrames );
        clock.Request( startUs + 300, handed );
        double sum[3] = {};
        int count[3] = {};
        std::vector<std::pair<int, double>> offsets;
        int64_t nextFrameUs = startUs + holdUs;
        for ( int64_t quantum = 1;; quantum++ ) {
            const int64_t consumed = quantum * device.quantumFrames;
            const int64_t endUs = startUs + holdUs + int64_t( consumed * usPerFrame );
            if ( endUs > startUs + holdUs + 127000000 ) {
                break;
            }
            for ( ; nextFrameUs < endUs; nextFrameUs += 7000 ) {
                const double playing = ( nextFrameUs - startUs - holdUs ) / usPerFrame - sinkFrames;
                const double offMs = ( clock.HeardAt( nextFrameUs, 0 ) - playing ) * 1000 / rate;
                const double songS = ( nextFrameUs - startUs - holdUs ) / 1e6;
                for ( int k = 0; k < 3; k++ ) {
                    if ( songS >= stretches[k].fromS && songS <= stretches[k].toS ) {
                        sum[k] += offMs;
                        count[k]++;
                        offsets.push_back( { k, offMs } );
                    }
                }
            }
            while ( handed - consumed <= target - bufferFrames ) {
                random = random * 1103515245 + 12345;
                handed += bufferFrames;
                clock.Request( endUs + ( random >> 16 ) % 2000, handed );
            }
        }
        double mean[3];
        for ( int k = 0; k < 3; k++ ) {
            ASSERT_GT( count[k], 0 );
            mean[k] = sum[k] / count[k];
        }
        EXPECT_NEAR( mean[1], mean[0], 1.0 ) << device.rate << " Hz, " << device.ppm << " ppm";
        EXPECT_NEAR( mean[2], mean[0], 1.0 ) << device.rate << " Hz, " << device.ppm << " ppm";
        double worst = 0;
        for ( const auto &offset : offsets ) {
            worst = std::max( worst, std::abs( offset.second - mean[offset.first] ) );
        }
        EXPECT_LE( worst, 2.0 ) << device.rate << " Hz, " << device.ppm << " ppm";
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
