// The music module: loading through the reader, the player's lifecycle, and the module heard
// through SDL's disk audio driver.
#include <gtest/gtest.h>

#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <mikmod.h>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "AudioSession.h"
#include "diag/Error.h"
#include "sound/Music.h"
#include "sound/SoundOutput.h"
#include "support/ModuleFixture.h"
#include "support/Process.h"

namespace {

void WriteFile( const std::string &path, const std::string &bytes ) {
    std::ofstream( path, std::ios::binary ) << bytes;
}

// A folder of the test's own with a module file in it.
class MusicTest : public testing::Test {
protected:
    void SetUp() override {
        folder = MakeTempDir( "music" );
        modulePath = folder + "/zik.xm";
        WriteFile( modulePath, MakeModule( ModuleShape() ) );
    }
    void TearDown() override {
        session.reset();
        RemoveTree( folder );
    }

    // SDL's audio on the given driver, the device and the mixer opened as the demo opens them.
    void OpenDemoSound( const char *driver, const std::string &captureFile = "" ) {
        session = std::make_unique<AudioSession>( driver, captureFile );
        OpenSound( demoSound );
    }

    std::string folder;
    std::string modulePath;
    std::unique_ptr<AudioSession> session;
};

// Asked with the device locked, as the callback may be asking at the same time.
bool PlayerActive() {
    SDL_LockAudio();
    const bool active = Player_Active();
    SDL_UnlockAudio();
    return active;
}

// What Load throws for a resource, or "" when it loads.
std::string LoadMessage( Music &music, const std::string &name ) {
    try {
        music.Load( name.c_str() );
    } catch ( const Error &error ) {
        return error.message;
    }
    return "";
}

struct RefusedCase {
    const char *name;
    const char *file;           // written into the folder under this name, or null
    std::string content;
    const char *resource;       // relative to the folder
    const char *reason;         // the message's second field: the resource's or the library's
};

void PrintTo( const RefusedCase &c, std::ostream *out ) {
    *out << c.name;
}

const RefusedCase refusedCases[] = {
    // Nothing is loaded, so the library's error number (set by the test) says nothing of it: the
    // reason is the resource's.
    { "MissingResource", nullptr, "", "zip:missing.pak,data/100%s.xm", "missing.pak: no such file" },
    { "NotAModule", "notes.txt", std::string( 400, 'x' ), "notes.txt", "Module format not recognized" },
    { "ModuleCutShort", "cut.xm", MakeModule( ModuleShape() ).substr( 0, 400 ), "cut.xm", "Failure loading module pattern" },
};

class MusicRefused : public MusicTest, public testing::WithParamInterface<RefusedCase> {};

}  // namespace

TEST_P( MusicRefused, LoadThrowsTheNameAndTheLibrarysReason ) {
    const RefusedCase &c = GetParam();
    OpenDemoSound( "dummy" );
    if ( c.file != nullptr ) {
        WriteFile( folder + "/" + c.file, c.content );
    }
    const std::string name = c.file != nullptr ? folder + "/" + c.resource : c.resource;
    MikMod_errno = MMERR_OPENING_FILE;
    Music music;
    EXPECT_EQ( LoadMessage( music, name ), "Cannot Load Module: '" + name + "' (" + c.reason + ")" );
    EXPECT_EQ( music.module, nullptr );
}

INSTANTIATE_TEST_SUITE_P( Table, MusicRefused, testing::ValuesIn( refusedCases ),
                          []( const testing::TestParamInfo<RefusedCase> &info ) { return info.param.name; } );

TEST_F( MusicTest, LoadsAModuleThatWrapsAtItsEnd ) {
    OpenDemoSound( "dummy" );
    Music music;
    ASSERT_EQ( LoadMessage( music, modulePath ), "" );
    ASSERT_NE( music.module, nullptr );
    EXPECT_TRUE( music.module->wrap );
    EXPECT_FALSE( music.playing );
    EXPECT_EQ( music.Position(), 0 );
    EXPECT_EQ( music.Row(), 0 );
}

// Player_SetVolume writes the module's volume: a volume changed after the first Start
// survives a second one that starts nothing.
TEST_F( MusicTest, StartTwiceStartsThePlayerOnce ) {
    OpenDemoSound( "dummy" );
    Music music;
    music.Load( modulePath.c_str() );
    music.Start();
    SDL_LockAudio();
    EXPECT_EQ( music.module->volume, 60 );
    music.module->volume = 30;
    SDL_UnlockAudio();

    music.Start();
    SDL_LockAudio();
    EXPECT_EQ( music.module->volume, 30 );
    SDL_UnlockAudio();
    EXPECT_TRUE( PlayerActive() );
    EXPECT_TRUE( music.playing );
}

TEST_F( MusicTest, StartAfterStopResumesTheDeviceAndThePlayer ) {
    OpenDemoSound( "dummy" );
    Music music;
    music.Load( modulePath.c_str() );
    music.Start();
    music.Stop();
    EXPECT_FALSE( music.playing );
    EXPECT_FALSE( soundRunning );
    EXPECT_EQ( SDL_GetAudioStatus(), SDL_AUDIO_PAUSED );
    EXPECT_FALSE( PlayerActive() );

    music.Start();
    EXPECT_TRUE( music.playing );
    EXPECT_TRUE( soundRunning );
    EXPECT_EQ( SDL_GetAudioStatus(), SDL_AUDIO_PLAYING );
    EXPECT_TRUE( PlayerActive() );
}

namespace {

// Runs the operation while another thread holds the audio lock, as the callback does while it
// mixes; true when the operation waited for the lock to be released.
bool WaitsForTheAudioLock( Music &music, const std::string &path,
                           void ( *operation )( Music &, const std::string & ) ) {
    std::atomic<bool> held( false );
    std::atomic<bool> released( false );
    std::thread holder( [&] {
        SDL_LockAudio();
        held = true;
        SDL_Delay( 200 );
        released = true;
        SDL_UnlockAudio();
    } );
    while ( !held ) {
        SDL_Delay( 1 );
    }
    operation( music, path );
    const bool waited = released;
    holder.join();
    return waited;
}

void LoadIt( Music &music, const std::string &path ) {
    music.Load( path.c_str() );
}

struct LockCase {
    const char *name;
    void        ( *prepare )( Music &music, const std::string &path );      // the device running
    void        ( *operation )( Music &music, const std::string &path );
};

void PrintTo( const LockCase &c, std::ostream *out ) {
    *out << c.name;
}

// Each operation is prepared so that it pauses or resumes nothing: SDL takes the same lock for
// that, which would hide a library call made without it.
const LockCase lockCases[] = {
    { "Load", []( Music &, const std::string & ) {}, LoadIt },
    { "Start", LoadIt, []( Music &m, const std::string & ) { m.Start(); } },
    { "StopWithTheDevicePaused", []( Music &m, const std::string &path ) { LoadIt( m, path ); m.Start(); PauseSound(); },
      []( Music &m, const std::string & ) { m.Stop(); } },
    { "FreeWhenStopped", []( Music &m, const std::string &path ) { LoadIt( m, path ); m.Stop(); },
      []( Music &m, const std::string & ) { m.Free(); } },
    { "Position", []( Music &m, const std::string &path ) { LoadIt( m, path ); m.Start(); },
      []( Music &m, const std::string & ) { m.Position(); } },
    { "Row", []( Music &m, const std::string &path ) { LoadIt( m, path ); m.Start(); },
      []( Music &m, const std::string & ) { m.Row(); } },
};

class MusicLocking : public MusicTest, public testing::WithParamInterface<LockCase> {};

}  // namespace

TEST_P( MusicLocking, CallsTheLibraryOnlyWithTheAudioLock ) {
    OpenDemoSound( "dummy" );
    ResumeSound();
    Music music;
    GetParam().prepare( music, modulePath );
    EXPECT_TRUE( WaitsForTheAudioLock( music, modulePath, GetParam().operation ) );
}

INSTANTIATE_TEST_SUITE_P( Table, MusicLocking, testing::ValuesIn( lockCases ),
                          []( const testing::TestParamInfo<LockCase> &info ) { return info.param.name; } );

// Another module plays while the freed object is freed again and destroyed: a second
// Player_Stop would silence it, a second Player_Free would release a module twice.
TEST_F( MusicTest, FreeTwiceThenDestructionCallNothingAgain ) {
    OpenDemoSound( "dummy" );
    Music other;
    other.Load( modulePath.c_str() );
    {
        Music first;
        first.Load( modulePath.c_str() );
        first.Start();
        first.Free();
        EXPECT_EQ( first.module, nullptr );
        EXPECT_FALSE( first.playing );

        other.Start();
        first.Free();
    }
    EXPECT_TRUE( PlayerActive() );
}

TEST_F( MusicTest, StartWithoutADeviceStartsNothing ) {
    testing::internal::CaptureStderr();
    OpenDemoSound( "disk", unopenableCapture );
    testing::internal::GetCapturedStderr();
    Music music;
    music.Load( modulePath.c_str() );
    music.Start();
    EXPECT_FALSE( music.playing );
    EXPECT_FALSE( soundRunning );
    SDL_Delay( 300 );
    EXPECT_EQ( music.Position(), 0 );
    EXPECT_EQ( music.Row(), 0 );
    EXPECT_FALSE( PlayerActive() );
}

// With the mixer pulled by the program and no device, the player starts, and the song moves
// exactly as far as the program mixes: 20 ms a row, 882 sample frames at 44100 Hz.
TEST_F( MusicTest, WithAPulledMixerTheSongMovesOnlyAsItIsMixed ) {
    SDL_Init( SDL_INIT_TIMER );
    OpenMixer( demoSound );
    {
        Music music;
        music.Load( modulePath.c_str() );
        music.Start();
        EXPECT_TRUE( music.playing );
        EXPECT_TRUE( PlayerActive() );
        SDL_Delay( 100 );
        EXPECT_EQ( music.Row(), 0 );

        std::vector<Uint8> buffer( 882 * 4 );
        double rms = 0.0;
        for ( int row = 0; row < 20; row++ ) {
            MixAudio( nullptr, buffer.data(), static_cast<int>( buffer.size() ) );
            rms = std::max( rms, RmsOf16BitSamples( std::string( buffer.begin(), buffer.end() ) ) );
        }
        // Twenty rows mixed: the last sample was one of the twentieth, row 3 of position 1.
        EXPECT_EQ( music.Position(), 1 );
        EXPECT_EQ( music.Row(), 3 );
        EXPECT_GT( rms, 1000.0 );
        music.Free();
    }
    CloseSound();
    SDL_Quit();
}

// The device as the demo opens it, writing to a file: silence until the module starts, then
// the module, while its position and row advance.
TEST_F( MusicTest, TheModuleIsHeardAndItsPositionAdvances ) {
    const std::string capture = folder + "/capture.raw";
    int lastPosition = 0;
    int rowsSeen = 0;
    {
        OpenDemoSound( "disk", capture );
        ResumeSound();
        Music music;
        music.Load( modulePath.c_str() );
        SDL_Delay( 250 );
        music.Start();
        const Uint32 start = SDL_GetTicks();
        int lastRow = 0;
        while ( lastPosition < 2 && SDL_GetTicks() - start < 5000 ) {
            SDL_Delay( 5 );
            const int row = music.Row();
            rowsSeen += row != lastRow;
            lastRow = row;
            lastPosition = music.Position();
        }
        music.Free();
        session.reset();
    }
    EXPECT_GE( lastPosition, 2 );
    EXPECT_GE( rowsSeen, 3 );

    const std::string bytes = ReadFile( capture );
    const size_t bufferBytes = demoSound.deviceFrames * demoFrameBytes;
    ASSERT_GE( bytes.size(), 4 * bufferBytes );
    EXPECT_EQ( RmsOf16BitSamples( bytes.substr( 0, bufferBytes ) ), 0.0 );
    // The module's 640 ms up to position 2 fill six buffers or more.
    int loudBuffers = 0;
    for ( size_t at = 0; at + bufferBytes <= bytes.size(); at += bufferBytes ) {
        const double rms = RmsOf16BitSamples( bytes.substr( at, bufferBytes ) );
        loudBuffers += rms > 1000.0;
    }
    EXPECT_GE( loudBuffers, 5 ) << bytes.size() << " bytes captured";
}

TEST_F( MusicTest, PastItsLastPositionTheSongGoesOnAtItsRestart ) {
    ModuleShape shape;
    shape.orders = 3;
    shape.restart = 1;
    shape.bpm = 250;                    // 10 ms a row: a pass of the song in half a second
    WriteFile( modulePath, MakeModule( shape ) );
    OpenDemoSound( "dummy" );
    ResumeSound();
    Music music;
    music.Load( modulePath.c_str() );
    music.Start();
    int highest = 0;
    bool wrapped = false;
    int previous = 0;
    const Uint32 start = SDL_GetTicks();
    while ( !wrapped && SDL_GetTicks() - start < 5000 ) {
        SDL_Delay( 5 );
        const int position = music.Position();
        highest = std::max( highest, position );
        wrapped = previous == 2 && position == 1;
        previous = position;
    }
    EXPECT_TRUE( wrapped );
    EXPECT_EQ( highest, 2 );
    EXPECT_TRUE( PlayerActive() );
}
