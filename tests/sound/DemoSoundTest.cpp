// The demo's sound as a user meets it, headless: the module from data.pak heard through SDL's
// disk audio driver, a device that cannot open, a module missing from the archive.
#include <gtest/gtest.h>

#include <string>

#include "AudioSession.h"
#include "sound/SoundSettings.h"
#include "support/DemoDataFixture.h"
#include "support/Process.h"

namespace {

const std::string demoPath = std::string( ORBIVOLTA_BINARY_DIR ) + "/orbivolta";
const size_t bufferBytes = demoSound.deviceFrames * demoFrameBytes;    // one device buffer

// The one line of a normal end: the title, then "  [average FPS=%i]".
bool IsExitLine( const std::string &out ) {
    const std::string head = "Orbivolta  [average FPS=";
    const std::string tail = "]\n";
    if ( out.size() <= head.size() + tail.size() || out.compare( 0, head.size(), head ) != 0 ||
         out.compare( out.size() - tail.size(), tail.size(), tail ) != 0 ) {
        return false;
    }
    const std::string number = out.substr( head.size(), out.size() - head.size() - tail.size() );
    return number.find_first_not_of( "0123456789" ) == std::string::npos;
}

// A whole line "Audio Init Error [...]" with some text between the brackets.
bool HasAudioErrorLine( const std::string &err ) {
    const std::string head = "Audio Init Error [";
    for ( size_t at = err.find( head ); at != std::string::npos; at = err.find( head, at + 1 ) ) {
        const size_t end = err.find( '\n', at );
        if ( ( at == 0 || err[at - 1] == '\n' ) && end != std::string::npos && end > at + head.size() + 1 &&
             err[end - 1] == ']' ) {
            return true;
        }
    }
    return false;
}

class DemoSound : public testing::Test {
protected:
    void SetUp() override { folder = MakeTempDir( "sound" ); }
    void TearDown() override { RemoveTree( folder ); }

    ProcessResult Run( const std::vector<std::string> &audio, int sigtermAfterMs ) {
        ProcessOptions options;
        options.workingDirectory = folder;
        options.environment = audio;
        options.environment.push_back( "SDL_VIDEODRIVER=dummy" );
        options.sigtermAfterMs = sigtermAfterMs;
        options.timeoutMs = 30000;
        return RunProcess( { demoPath }, options );
    }

    // No output of the library's own may have written a file in the working directory.
    void ExpectNoFileOfTheLibrary() {
        for ( const char *name : { "music.wav", "music.raw", "music.aiff" } ) {
            EXPECT_FALSE( FileExists( folder + "/" + name ) ) << name;
        }
    }

    std::string folder;
};

}  // namespace

TEST_F( DemoSound, PlaysItsModuleUntilSigterm ) {
    ASSERT_TRUE( WriteTestArchive( folder + "/data.pak", DemoDataMembers() ) );
    const ProcessResult result = Run( { "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=capture.raw" }, 1500 );
    EXPECT_FALSE( result.timedOut );
    EXPECT_EQ( result.exitCode, 0 ) << result.err;
    EXPECT_TRUE( IsExitLine( result.out ) ) << result.out;
    EXPECT_EQ( result.err.find( "Audio Init Error" ), std::string::npos ) << result.err;

    const std::string bytes = ReadFile( folder + "/capture.raw" );
    int loudBuffers = 0;
    for ( size_t at = 0; at + bufferBytes <= bytes.size(); at += bufferBytes ) {
        loudBuffers += RmsOf16BitSamples( bytes.substr( at, bufferBytes ) ) > 1000.0;
    }
    EXPECT_GE( loudBuffers, 5 ) << bytes.size() << " bytes captured";
    ExpectNoFileOfTheLibrary();
}

TEST_F( DemoSound, WithoutADeviceSaysSoAndRunsSilentlyUntilSigterm ) {
    ASSERT_TRUE( WriteTestArchive( folder + "/data.pak", DemoDataMembers() ) );
    const std::vector<std::vector<std::string>> devices = {
        { "SDL_AUDIODRIVER=disk", std::string( "SDL_DISKAUDIOFILE=" ) + unopenableCapture },
        { "SDL_AUDIODRIVER=no-such-driver" },
    };
    for ( const std::vector<std::string> &device : devices ) {
        const ProcessResult result = Run( device, 1000 );
        EXPECT_FALSE( result.timedOut ) << device[0];
        EXPECT_EQ( result.exitCode, 0 ) << device[0] << ": " << result.err;
        EXPECT_TRUE( IsExitLine( result.out ) ) << device[0] << ": " << result.out;
        EXPECT_TRUE( HasAudioErrorLine( result.err ) ) << device[0] << ": " << result.err;
    }
    ExpectNoFileOfTheLibrary();
}

// Without its font picture as well, the demo could only name the module first if the music
// is loaded before any picture.
TEST_F( DemoSound, AModuleMissingFromTheArchiveStopsItBeforeAnyPicture ) {
    std::vector<TestMember> members = DemoDataMembers( "data/zik.xm" );
    members.erase( members.begin() );           // the font picture, the first to be loaded
    ASSERT_TRUE( WriteTestArchive( folder + "/data.pak", members ) );
    const ProcessResult result = Run( { "SDL_AUDIODRIVER=dummy" }, -1 );
    EXPECT_FALSE( result.timedOut );
    EXPECT_EQ( result.exitCode, 0 );
    EXPECT_EQ( result.out, "" );
    EXPECT_EQ( result.err, "Cannot Load Module: 'zip:data.pak,data/zik.xm' (data.pak: no member data/zik.xm)" );
}
