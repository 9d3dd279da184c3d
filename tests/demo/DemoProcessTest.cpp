// The demo executable as a user meets it, headless.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/DemoDataFixture.h"
#include "support/Process.h"

namespace {

const std::string demoPath = std::string( ORBIVOLTA_BINARY_DIR ) + "/orbivolta";
// regex_match has to cover the whole of standard output, so text before the exit line or a second
// line after it fails the test.
const std::regex exitLine( "^Orbivolta  \\[average FPS=[0-9]+\\]\n$" );

class DemoProcess : public testing::Test {
protected:
    void SetUp() override {
        folder = MakeTempDir( "demo" );
        // A fatal failure here skips the test body, but TearDown still runs and removes the
        // folder.
        ASSERT_TRUE( WriteTestArchive( folder + "/data.pak", DemoDataMembers() ) );
    }
    void TearDown() override { RemoveTree( folder ); }

    // The environment is handed over as given, with no driver added, so a test that relies on a
    // dummy driver names it. With sigtermAfterMs at -1 no signal is sent and the demo has to end
    // by itself.
    ProcessResult Run( std::vector<std::string> environment, int sigtermAfterMs, int timeoutMs = 30000 ) {
        ProcessOptions options;
        options.workingDirectory = folder;
        options.environment = std::move( environment );
        options.sigtermAfterMs = sigtermAfterMs;
        options.timeoutMs = timeoutMs;
        return RunProcess( { demoPath }, options );
    }

    std::string folder;
};

}  // namespace

TEST_F( DemoProcess, RunsHeadlessUntilSigterm ) {
    // SIGTERM comes after 1.5 s, far inside the 30 s limit; status 0 together with the exit line
    // shows the demo closed down in order instead of being killed by the signal.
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
    // Only the head of the message is compared; the reason that follows it is left open.
    EXPECT_EQ( result.err.rfind( "Cannot open the display: ", 0 ), 0u ) << result.err;
    EXPECT_NE( result.err.back(), '\n' );
}

// With no display server and no driver named, SDL falls back to its offscreen driver: that is
// no display, told at once. Naming a headless driver still runs the demo.
TEST_F( DemoProcess, AnUnseenDisplayIsNoDisplayUnlessAsked ) {
    const std::vector<std::string> noServer = { "DISPLAY=", "WAYLAND_DISPLAY=", "SDL_AUDIODRIVER=dummy" };
    std::vector<std::string> environment = noServer;
    environment.push_back( "SDL_VIDEODRIVER=" );
    // No signal is sent, so a demo that went on drawing where nobody sees it would run into the 10
    // s limit and show up as timedOut.
    const ProcessResult fallback = Run( environment, -1, 10000 );
    EXPECT_FALSE( fallback.timedOut );
    EXPECT_EQ( fallback.exitCode, 0 );
    EXPECT_EQ( fallback.out, "" );
    // The message comes last, after whatever the display libraries print while they look.
    const std::string message = "Cannot open the display: neither DISPLAY nor WAYLAND_DISPLAY is set; "
                                "to run without a display, set SDL_VIDEODRIVER=dummy";
    // This has to stop the test on a shorter text: the subtraction below would wrap round and
    // substr would throw.
    ASSERT_GE( fallback.err.size(), message.size() ) << fallback.err;
    EXPECT_EQ( fallback.err.substr( fallback.err.size() - message.size() ), message ) << fallback.err;

    for ( const char *driver : { "SDL_VIDEODRIVER=offscreen", "SDL_VIDEODRIVER=dummy" } ) {
        // Each round starts again from noServer, so the list holds a single SDL_VIDEODRIVER entry.
        environment = noServer;
        environment.push_back( driver );
        const ProcessResult asked = Run( environment, 1500 );
        EXPECT_FALSE( asked.timedOut ) << driver;
        EXPECT_EQ( asked.exitCode, 0 ) << driver;
        EXPECT_TRUE( std::regex_match( asked.out, exitLine ) ) << driver << ": " << asked.out << asked.err;
    }
}
