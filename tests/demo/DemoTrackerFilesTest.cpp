// The memory tracker's two files as a run of the demo leaves them: memory.log removed at
// start-up and never written (nothing releases through the tracker), memleaks.log saying
// "No memory leaks" (nothing that new handed out is left), after a normal end and after a
// fatal Error alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/DemoDataFixture.h"
#include "support/Process.h"

namespace {

const std::string demoPath = std::string( ORBIVOLTA_BINARY_DIR ) + "/orbivolta";
const std::string builtData = std::string( ORBIVOLTA_BINARY_DIR ) + "/data.pak";
const std::string rule =
    " ------------------------------------------------------------------------------------------------------------- \r\n";
const std::string reportEnd = "\r\n\r\nNo memory leaks\r\n\r\n";

}  // namespace

TEST( DemoTrackerFiles, NoLogAndNoLeaksAfterEveryWayOfEnding ) {
    const struct {
        const char *name;
        const char *leftOut;                    // null: the build's data.pak; else the test data less this member
        std::vector<std::string> environment;
        int sigtermAfterMs;                     // -1: the run ends by itself
    } cases[] = {
        { "headless run ended by a close request", nullptr, { "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy" }, 1500 },
        // The last picture: everything else of start-up is done when its Error is thrown.
        { "missing picture", "data/yoq.bmp", { "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy" }, -1 },
        { "no display", nullptr, { "SDL_VIDEODRIVER=x11", "DISPLAY=", "WAYLAND_DISPLAY=" }, -1 },
    };
    for ( const auto &c : cases ) {
        const std::string folder = MakeTempDir( "trackerfiles" );
        if ( c.leftOut == nullptr ) {
            std::filesystem::copy_file( builtData, folder + "/data.pak" );
        } else {
            ASSERT_TRUE( WriteTestArchive( folder + "/data.pak", DemoDataMembers( c.leftOut ) ) );
        }
        FILE *stale = fopen( ( folder + "/memory.log" ).c_str(), "wb" );
        ASSERT_NE( stale, nullptr );
        fputs( "from an earlier run\r\n", stale );
        fclose( stale );

        ProcessOptions options;
        options.workingDirectory = folder;
        options.environment = c.environment;
        options.sigtermAfterMs = c.sigtermAfterMs;
        options.timeoutMs = 30000;
        const ProcessResult result = RunProcess( { demoPath }, options );
        EXPECT_EQ( result.exitCode, 0 ) << c.name << ": " << result.err;
        EXPECT_EQ( result.out.empty(), c.sigtermAfterMs < 0 ) << c.name << ": " << result.out << result.err;

        EXPECT_FALSE( FileExists( folder + "/memory.log" ) ) << c.name << ": " << ReadFile( folder + "/memory.log" );
        const std::string report = ReadFile( folder + "/memleaks.log" );
        EXPECT_EQ( report.substr( 0, rule.size() ), rule ) << c.name;
        ASSERT_GE( report.size(), reportEnd.size() ) << c.name;
        EXPECT_EQ( report.substr( report.size() - reportEnd.size() ), reportEnd ) << c.name << ":\n" << report;
        RemoveTree( folder );
    }
}
