// The deadlines of --paced.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <vector>

#include "demo/FramePacer.h"

// The period is 1e9 ns divided by the rate and cut to whole ns: 1e9 / 144 gives 6944444. The rates
// 0 and -1 get the period of 60.
TEST( FramePacer, PeriodOfTheRefreshRateOr60Hz ) {
    EXPECT_EQ( FramePacer( 60 ).periodNs, 16666666 );
    EXPECT_EQ( FramePacer( 144 ).periodNs, 6944444 );
    EXPECT_EQ( FramePacer( 0 ).periodNs, 16666666 );
    EXPECT_EQ( FramePacer( -1 ).periodNs, 16666666 );
}

TEST( FramePacer, DeadlinesKeepTheGridAndRestartAfterALongFrame ) {
    struct PacerCase {
        const char *name;
        std::vector<int64_t> frameEnds;         // ns, one a frame
        std::vector<int64_t> deadlines;         // what Advance returns for each
    };
    const int64_t t = 1000;                     // the period of these cases, ns
    const PacerCase cases[] = {
        { "quick frames stay on the grid", { 5000, 6100, 7050, 8999 }, { 6000, 7000, 8000, 9000 } },
        { "a frame late by less than a period keeps the grid", { 5000, 6100, 7800, 8100 }, { 6000, 7000, 8000, 9000 } },
        { "a frame late by more than a period starts again at its end", { 5000, 6100, 9500, 9600, 10700 },
          { 6000, 7000, 9500, 10500, 11500 } },
        { "a frame ending at its next deadline is on time", { 5000, 7000 }, { 6000, 7000 } },
    };
    // The first call returns the frame's end plus a period. Later calls return the previous
    // deadline plus a period, or the frame's end if that is already past. After a deadline of
    // 7000, an end at 7800 gives 8000, while an end at 9500 is beyond 8000 and gives 9500, so the
    // next deadline is 10500.
    for ( const PacerCase &c : cases ) {
        SCOPED_TRACE( c.name );
        FramePacer pacer( 1 );
        // Replaces the period derived from the rate, so the 1 passed above has no effect on the
        // deadlines.
        pacer.periodNs = t;
        std::vector<int64_t> deadlines;
        for ( int64_t end : c.frameEnds ) {
            deadlines.push_back( pacer.Advance( end ) );
        }
        EXPECT_EQ( deadlines, c.deadlines );
    }
}

// Sleeping, not spinning: twenty paced frames take twenty periods of wall time and far less
// of this thread's CPU.
TEST( FramePacer, WaitSleepsThroughThePeriod ) {
    FramePacer pacer( 200 );
    // clock() counts processor time, which hardly grows during a sleep; a spinning wait would
    // bring cpuMs close to wallMs.
    const clock_t cpuBefore = clock();
    const auto wallBefore = std::chrono::steady_clock::now();
    for ( int frame = 0; frame < 20; frame++ ) {
        pacer.Wait();
    }
    const double wallMs = std::chrono::duration<double, std::milli>( std::chrono::steady_clock::now() - wallBefore ).count();
    const double cpuMs = 1000.0 * ( clock() - cpuBefore ) / CLOCKS_PER_SEC;
    // At 200 Hz a period is 5 ms, so twenty waits take about 100 ms; 95 leaves a little slack.
    EXPECT_GE( wallMs, 95 );
    EXPECT_LT( cpuMs, wallMs / 4 ) << "the wait spins";
}
