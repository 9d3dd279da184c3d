// The whole demo on the build's data.pak, three times in a row to its end, headless, in the
// AddressSanitizer build: no report, the exit line each time, and no growth of resident memory
// within a run or from one run to the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/Process.h"

namespace {

const std::string demoPath = std::string( ORBIVOLTA_BINARY_DIR ) + "/orbivolta";
const std::string realPak = std::string( ORBIVOLTA_BINARY_DIR ) + "/data.pak";
const int runs = 3;
const int sampleEveryMs = 5000;
const int settledAfterSamples = 6;      // 30 s: every picture and buffer is made by then
const long growthLimitKb = 1024;        // within a run, after it has settled
const long spreadLimitKb = 2048;        // between the peaks of the runs
const int runTimeoutMs = 8 * 60 * 1000; // the demo ends by itself after about 3 min 16 s

bool IsExitLine( const std::string &out ) {
    const std::string head = "Orbivolta  [average FPS=";
    return out.compare( 0, head.size(), head ) == 0 && out.size() > head.size() + 2 &&
           out.compare( out.size() - 2, 2, "]\n" ) == 0 && out.find( '\n' ) == out.size() - 1;
}

}  // namespace

TEST( Soak, TheWholeDemoThreeTimesInARow ) {
    std::vector<long> peaks;
    for ( int run = 1; run <= runs; run++ ) {
        const std::string folder = MakeTempDir( "soak" );
        ASSERT_EQ( RunProcess( { "/bin/cp", realPak, folder + "/data.pak" }, ProcessOptions() ).exitCode, 0 );
        ProcessOptions options;
        options.workingDirectory = folder;
        options.environment = { "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy" };
        options.timeoutMs = runTimeoutMs;
        options.sampleRssEveryMs = sampleEveryMs;
        const ProcessResult result = RunProcess( { demoPath }, options );
        RemoveTree( folder );

        ASSERT_FALSE( result.timedOut ) << "run " << run;
        EXPECT_EQ( result.signal, 0 ) << "run " << run;
        EXPECT_EQ( result.exitCode, 0 ) << "run " << run;
        EXPECT_TRUE( IsExitLine( result.out ) ) << "run " << run << ": " << result.out;
        EXPECT_EQ( result.err, "" ) << "run " << run;
        ASSERT_GT( result.rssSamplesKb.size(), static_cast<size_t>( settledAfterSamples ) ) << "run " << run;
        const long settled = result.rssSamplesKb[settledAfterSamples - 1];
        const long highest = *std::max_element( result.rssSamplesKb.begin() + settledAfterSamples, result.rssSamplesKb.end() );
        EXPECT_LE( highest - settled, growthLimitKb ) << "run " << run;
        peaks.push_back( result.peakRssKb );
        std::cout << "run " << run << ": " << result.rssSamplesKb.size() * sampleEveryMs / 1000 << " s, resident "
                  << settled << " kB at 30 s, " << result.rssSamplesKb.back() << " kB at the end, peak "
                  << result.peakRssKb << " kB; " << result.out;
    }
    const auto [lowest, highest] = std::minmax_element( peaks.begin(), peaks.end() );
    EXPECT_LE( *highest - *lowest, spreadLimitKb );
}
