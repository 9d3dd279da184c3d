/*
 * Feeds made-up timer readings to a FrameClock and checks the public fields it leaves, so no test
 * waits for real time. One test compares the state after short sequences from a table. The other
 * two run longer sequences on one clock, where the tick sum and the averaging window carry over
 * from frame to frame.
 */
#include <gtest/gtest.h>

#include <vector>

#include "demo/FrameClock.h"

namespace {

struct Expected {
    int32_t delta, elapsed, tickAccumulator, tickCounter;
    bool tickFlag;
    int32_t windowMs, averageFps;
};

struct ClockCase {
    const char *name;
    std::vector<uint32_t> readings;     // timer values, one per frame
    Expected after;                     // the clock after the last frame
};

}  // namespace

TEST( FrameClock, FollowsTheTimer ) {
    // The first frame counts 1 ms whatever the timer reads, so elapsed ends one above delta in the
    // two-frame cases: 0 then 45 gives 1 + 45 = 46. In the wrap case 0x10 - 0xFFFFFFF0 is 0x20
    // modulo 2^32, hence 32 ms.
    const ClockCase cases[] = {
        { "first frame", { 5000 }, { 1, 1, 1, -1, false, 1, 0 } },
        { "45 ms frame ticks once, excess dropped", { 0, 45 }, { 45, 46, 0, 0, true, 46, 0 } },
        { "29 ms after the first frame reaches 30", { 0, 29 }, { 29, 30, 0, 0, true, 30, 0 } },
        { "two frames in one millisecond", { 7, 7 }, { 0, 1, 1, -1, false, 1, 0 } },
        { "stall clamped to 1000, window closes", { 0, 5000 }, { 1000, 1001, 0, 0, true, 0, 1 } },
        { "timer wraps at 2^32", { 0xFFFFFFF0u, 0x10u }, { 32, 33, 0, 0, true, 33, 0 } },
        { "timer running backwards", { 100, 90 }, { -10, -9, -9, -1, false, -9, 0 } },
    };
    for ( const ClockCase &c : cases ) {
        SCOPED_TRACE( c.name );
        FrameClock clock;
        for ( uint32_t now : c.readings ) {
            clock.AdvanceTo( now );
        }
        EXPECT_EQ( clock.delta, c.after.delta );
        EXPECT_EQ( clock.elapsed, c.after.elapsed );
        EXPECT_EQ( clock.tickAccumulator, c.after.tickAccumulator );
        EXPECT_EQ( clock.tickCounter, c.after.tickCounter );
        EXPECT_EQ( clock.tickFlag, c.after.tickFlag );
        EXPECT_EQ( clock.windowMs, c.after.windowMs );
        EXPECT_EQ( clock.averageFps, c.after.averageFps );
        EXPECT_EQ( clock.lastTicks, static_cast<int32_t>( c.readings.back() ) );
    }
}

TEST( FrameClock, SteadyTwentyMsFramesSettleOneBelowTheRate ) {
    FrameClock clock;
    std::vector<int32_t> averages;
    std::vector<int32_t> windowSizes;
    uint32_t now = 1000;
    for ( int frame = 0; frame < 400; frame++, now += 20 ) {
        const int32_t framesBefore = clock.windowFrames;
        clock.AdvanceTo( now );
        if ( clock.windowFrames == 0 ) {
            // windowFrames is already back at 0 here, so the closing frame is added to the count
            // taken before the call.
            windowSizes.push_back( framesBefore + 1 );
            averages.push_back( clock.averageFps );
        }
        // Every 20 ms frame after the first ticks at most once; ticks alternate the parity.
        EXPECT_GE( clock.tickAccumulator, 0 );
        EXPECT_LT( clock.tickAccumulator, 30 );
    }
    ASSERT_GE( averages.size(), 7u );
    // The first window sums to 1 + 50 * 20 = 1001 ms in 51 frames; later ones reach 1000 ms in 50.
    EXPECT_EQ( windowSizes[0], 51 );
    EXPECT_EQ( windowSizes[1], 50 );
    // Each closing window averages its frame count with the old average and truncates: (0 + 51) /
    // 2 = 25, (25 + 50) / 2 = 37, and from 49 on (49 + 50) / 2 stays 49.
    const std::vector<int32_t> expected = { 25, 37, 43, 46, 48, 49, 49 };
    EXPECT_EQ( std::vector<int32_t>( averages.begin(), averages.begin() + 7 ), expected );
    EXPECT_EQ( averages.back(), 49 );
}

TEST( FrameClock, TickCounterCountsEveryTickOnce ) {
    FrameClock clock;
    int ticks = 0;
    uint32_t now = 0;
    // The sum runs 1, 11, 21, 31 and ticks, then 5, 45 and ticks; 30 ticks alone, 29 + 1 ticks,
    // and 1000 ms still ticks only once, which makes five.
    const uint32_t steps[] = { 0, 10, 10, 10, 5, 40, 30, 29, 1, 1000 };
    for ( uint32_t step : steps ) {
        now += step;
        const int32_t before = clock.tickCounter;
        clock.AdvanceTo( now );
        EXPECT_EQ( clock.tickCounter - before, clock.tickFlag ? 1 : 0 );
        ticks += clock.tickFlag ? 1 : 0;
    }
    // The counter starts at -1, so it ends one below the number of ticks.
    EXPECT_EQ( clock.tickCounter + 1, ticks );
}
