// The song's place the frames follow, as a user meets it headless: the music run silently on the
// clock without a sound device, and the trace of a run that follows the sound heard.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/Process.h"

namespace {

const std::string demoPath = std::string( ORBIVOLTA_BINARY_DIR ) + "/orbivolta";
const std::string realData = std::string( ORBIVOLTA_BINARY_DIR ) + "/data.pak";
const std::regex exitLine( "^Orbivolta  \\[average FPS=[0-9]+\\]\n$" );
const double lastSceneSeconds = 25 * 16 * 0.02;         // the short module: position 25 begins at 8 s
const double rowMs = 120.0;                             // the demo's module: speed 6 at 125 BPM
const double frameMs = 1000.0 / 60;                     // one frame of a 60 Hz display

class DemoSync : public testing::Test {
protected:
    void SetUp() override {
        folder = MakeTempDir( "sync" );
        std::filesystem::copy_file( realData, folder + "/data.pak" );
    }
    void TearDown() override { RemoveTree( folder ); }

    // The short test module in place of the archive's.
    void UseShortModule() {
        std::filesystem::create_directory( folder + "/data" );
        const ProcessResult made = RunProcess( { DATAGEN_PATH, "--short-module", folder + "/data/zik.xm" }, ProcessOptions() );
        ASSERT_EQ( made.exitCode, 0 ) << made.err;
    }

    ProcessResult Run( const std::vector<std::string> &arguments, const std::vector<std::string> &audio,
                       int sigtermAfterMs = -1 ) {
        ProcessOptions options;
        options.workingDirectory = folder;
        options.environment = audio;
        options.environment.push_back( "SDL_VIDEODRIVER=dummy" );
        options.timeoutMs = 60000;
        options.sigtermAfterMs = sigtermAfterMs;
        std::vector<std::string> argv = { demoPath };
        argv.insert( argv.end(), arguments.begin(), arguments.end() );
        const auto start = std::chrono::steady_clock::now();
        ProcessResult result = RunProcess( argv, options );
        seconds = std::chrono::duration<double>( std::chrono::steady_clock::now() - start ).count();
        return result;
    }

    std::string folder;
    double seconds = 0;
};

struct TraceLine {
    int ms;
    int position;
    int row;
};

std::vector<TraceLine> ReadTrace( const std::string &path ) {
    std::istringstream in( ReadFile( path ) );
    std::vector<TraceLine> lines;
    TraceLine line{};
    while ( in >> line.ms >> line.position >> line.row ) {
        lines.push_back( line );
    }
    return lines;
}

}  // namespace

// No device is opened: the music is mixed on the frame clock and thrown away, the scenes follow
// it, and the demo ends at the last scene after the song's own length.
TEST_F( DemoSync, WithoutASoundDeviceTheMusicRunsSilentlyToTheEnd ) {
    UseShortModule();
    const struct { const char *name; std::vector<std::string> arguments; bool deviceError; } cases[] = {
        { "NoSound", { "--no-sound" }, false },
        { "HeardWithoutADevice", { "--sync", "heard" }, true },
    };
    for ( const auto &c : cases ) {
        SCOPED_TRACE( c.name );
        std::vector<std::string> arguments = c.arguments;
        arguments.insert( arguments.end(), { "--trace", "trace.txt" } );
        const ProcessResult result = Run( arguments, { "SDL_AUDIODRIVER=no-such-driver" } );
        EXPECT_FALSE( result.timedOut );
        EXPECT_EQ( result.exitCode, 0 ) << result.err;
        EXPECT_TRUE( std::regex_match( result.out, exitLine ) ) << result.out;
        EXPECT_EQ( result.err.find( "Audio Init Error [" ) != std::string::npos, c.deviceError ) << result.err;
        EXPECT_GT( seconds, lastSceneSeconds - 0.3 );
        EXPECT_LT( seconds, lastSceneSeconds + 4.0 );
        const std::vector<TraceLine> trace = ReadTrace( folder + "/trace.txt" );
        ASSERT_FALSE( trace.empty() );
        EXPECT_EQ( trace.back().position, 25 );
        EXPECT_NEAR( trace.back().ms, lastSceneSeconds * 1000, 100 );
    }
}

// Through the disk driver, which takes its buffers at the pace of real time, the row changes in
// the trace fall on a regular grid of the module's rows, within one frame of a 60 Hz display
// (following the mixer they fall on the grid of its 93 ms buffers). A change can only show on the
// first frame drawn after it, so on a loaded machine, where frames come further apart, the time
// since the frame before counts on top; and a machine busy with other work may stall the sound
// thread now and then, so one change in ten may be off by up to two frames.
TEST_F( DemoSync, HeardRowsChangeOnTheRowGrid ) {
    const ProcessResult result = Run( { "--sync", "heard", "--trace", "trace.txt" },
                                      { "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null" }, 6000 );
    ASSERT_EQ( result.exitCode, 0 ) << result.err;
    const std::vector<TraceLine> trace = ReadTrace( folder + "/trace.txt" );
    std::vector<double> changes;
    std::vector<double> gaps;       // ms since the frame before each change
    for ( size_t i = 1; i < trace.size(); i++ ) {
        if ( trace[i].row != trace[i - 1].row || trace[i].position != trace[i - 1].position ) {
            changes.push_back( trace[i].ms );
            gaps.push_back( trace[i].ms - trace[i - 1].ms );
        }
    }
    ASSERT_GE( changes.size(), 30u ) << trace.size() << " frames";
    // The least-squares line through the change times, one row apart.
    const double n = static_cast<double>( changes.size() );
    double meanK = ( n - 1 ) / 2;
    double meanT = 0;
    for ( double t : changes ) {
        meanT += t / n;
    }
    double covariance = 0;
    double variance = 0;
    for ( size_t k = 0; k < changes.size(); k++ ) {
        covariance += ( k - meanK ) * ( changes[k] - meanT );
        variance += ( k - meanK ) * ( k - meanK );
    }
    const double slope = covariance / variance;
    EXPECT_NEAR( slope, rowMs, rowMs * 0.02 );
    size_t withinAFrame = 0;
    for ( size_t k = 0; k < changes.size(); k++ ) {
        const double off = std::fabs( changes[k] - ( meanT + ( k - meanK ) * slope ) );
        withinAFrame += off < frameMs + gaps[k] ? 1 : 0;
        EXPECT_LT( off, 2 * frameMs + gaps[k] ) << "change " << k << " at " << changes[k] << " ms";
    }
    EXPECT_GE( withinAFrame * 10, changes.size() * 9 ) << withinAFrame << " of " << changes.size();
}
