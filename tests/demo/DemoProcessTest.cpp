// The demo executable as a user meets it, headless.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/DemoDataFixture.h"
#include "support/Process.h"

namespace {

const std::string demoPath = std::string( ORBIVOLTA_BINARY_DIR ) + "/orbivolta";
const std::regex exitLine( "^Orbivolta  \\[average FPS=[0-9]+\\]\n$" );

class DemoProcess : public testing::Test {
protected:
    void SetUp() override {
        folder = MakeTempDir( "demo" );
        ASSERT_TRUE( WriteTestArchive( folder + "/data.pak", DemoDataMembers() ) );
    }
    void TearDown() override { RemoveTree( folder ); }

    ProcessResult Run( std::vector<std::string> environment, int sigtermAfterMs ) {
        ProcessOptions options;
        options.workingDirectory = folder;
        options.environment = std::move( environment );
        options.sigtermAfterMs = sigtermAfterMs;
        options.timeoutMs = 30000;
        return RunProcess( { demoPath }, options );
    }

    std::string folder;
};

}  // namespace

TEST_F( DemoProcess, RunsHeadlessUntilSigterm ) {
    const ProcessResult result = Run( { "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy" }, 1500 );
    EXPECT_FALSE( result.timedOut );
    EXPECT_EQ( result.exitCode, 0 );
    EXPECT_TRUE( std::regex_match( result.out, exitLine ) ) << result.out;
}

TEST_F( DemoProcess, WithoutDisplaySaysWhyAndExitsZero ) {
    const ProcessResult result = Run( { "SDL_VIDEODRIVER=x11", "DISPLAY=", "WAYLAND_DISPLAY=" }, -1 );
    EXPECT_FALSE( result.timedOut );
    EXPECT_EQ( result.exitCode, 0 );
    EXPECT_EQ( result.out, "" );
    EXPECT_EQ( result.err.rfind( "Cannot open the display: ", 0 ), 0u ) << result.err;
    EXPECT_NE( result.err.back(), '\n' );
}
