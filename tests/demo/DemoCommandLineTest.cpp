// The demo's command line as a user meets it: --help and a wrong line end the run before a
// display, a sound device or the data is opened; --paced holds the frame rate down.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/DemoDataFixture.h"
#include "support/Process.h"

namespace {

const std::string demoPath = std::string( ORBIVOLTA_BINARY_DIR ) + "/orbivolta";

// No display, no sound driver and no data.pak: a run that went past the command line would
// say so on standard error, or, with the dummy drivers, never end.
ProcessResult RunInEmptyFolder( const std::vector<std::string> &arguments, const std::string &folder ) {
    ProcessOptions options;
    options.workingDirectory = folder;
    options.environment = { "SDL_VIDEODRIVER=x11", "DISPLAY=", "WAYLAND_DISPLAY=", "SDL_AUDIODRIVER=none" };
    options.timeoutMs = 10000;
    std::vector<std::string> argv = { demoPath };
    argv.insert( argv.end(), arguments.begin(), arguments.end() );
    return RunProcess( argv, options );
}

class DemoCommandLineRun : public testing::Test {
protected:
    void SetUp() override { folder = MakeTempDir( "demo-options" ); }
    void TearDown() override { RemoveTree( folder ); }
    std::string folder;
};

}  // namespace

TEST_F( DemoCommandLineRun, HelpPrintsTheUsageAndEndsAtOnce ) {
    for ( const char *help : { "--help", "-h" } ) {
        SCOPED_TRACE( help );
        const ProcessResult result = RunInEmptyFolder( { "--paced", help }, folder );
        EXPECT_FALSE( result.timedOut );
        EXPECT_EQ( result.exitCode, 0 );
        EXPECT_EQ( result.out.rfind( "usage: orbivolta [OPTION]...\n", 0 ), 0u ) << result.out;
        EXPECT_NE( result.out.find( "--scale N" ), std::string::npos );
        EXPECT_EQ( result.err, "" );
        EXPECT_FALSE( FileExists( folder + "/memory.log" ) ) << "a release went through the memory tracker";
    }
}

TEST_F( DemoCommandLineRun, VersionPrintsTheReleaseAndEndsAtOnce ) {
    const ProcessResult result = RunInEmptyFolder( { "--version" }, folder );
    EXPECT_FALSE( result.timedOut );
    EXPECT_EQ( result.exitCode, 0 );
    EXPECT_EQ( result.out, "orbivolta " ORBIVOLTA_VERSION "\n" );
    EXPECT_EQ( result.err, "" );
}

TEST_F( DemoCommandLineRun, WrongLineGetsTheUsageAndStatusTwo ) {
    for ( const char *wrong : { "--bogus", "--scale=0", "--trace", "extra" } ) {
        SCOPED_TRACE( wrong );
        const ProcessResult result = RunInEmptyFolder( { wrong }, folder );
        EXPECT_FALSE( result.timedOut );
        EXPECT_EQ( result.exitCode, 2 );
        EXPECT_EQ( result.out, "" );
        EXPECT_EQ( result.err.rfind( "orbivolta: ", 0 ), 0u ) << result.err;
        EXPECT_NE( result.err.find( "\nusage: orbivolta [OPTION]...\n" ), std::string::npos ) << result.err;
        EXPECT_FALSE( FileExists( folder + "/memory.log" ) ) << "a release went through the memory tracker";
    }
}

// Headless the desktop reports no refresh rate: --paced presents at most 60 frames a second.
TEST_F( DemoCommandLineRun, PacedRunPresentsAtMostSixtyFramesASecond ) {
    ASSERT_TRUE( WriteTestArchive( folder + "/data.pak", DemoDataMembers() ) );
    ProcessOptions options;
    options.workingDirectory = folder;
    options.environment = { "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy" };
    options.sigtermAfterMs = 2500;
    options.timeoutMs = 30000;
    const ProcessResult result = RunProcess( { demoPath, "--paced" }, options );
    EXPECT_EQ( result.exitCode, 0 );
    std::smatch match;
    ASSERT_TRUE( std::regex_match( result.out, match, std::regex( "^Orbivolta  \\[average FPS=([0-9]+)\\]\n$" ) ) )
        << result.out;
    const int fps = std::stoi( match[1] );
    EXPECT_GE( fps, 1 );
    EXPECT_LE( fps, 61 );
}
