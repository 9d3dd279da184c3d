// The generator's seeded random numbers: no seed stalls them at 0, and the seeds the data is
// made with keep the numbers they have always drawn.
#include <gtest/gtest.h>

#include <cstdint>

#include "datagen/Random.h"

TEST( Random, NoSeedStallsAtZero ) {
    const uint32_t seeds[] = { 0u, 1u, 4050964655u, 0xFFFFFFFFu };
    for ( const uint32_t seed : seeds ) {
        Random random( seed );
        EXPECT_NE( random.state, 0u ) << "seed " << seed;
        for ( int i = 0; i < 1000; i++ ) {
            ASSERT_NE( random.Next(), 0u ) << "seed " << seed << ", number " << i;
        }
    }
}

TEST( Random, SeedsKeepTheirNumbers ) {
    struct Drawn {
        uint32_t seed;
        uint32_t first[3];
    };
    // Instruments and the marble's veins; the seed that once gave the state 0 draws as seed 0.
    const Drawn drawn[] = {
        { 67u, { 0x866a30e3u, 0xceb02bd8u, 0xb2a2899du } },
        { 101u, { 0x7c81264au, 0x514107aeu, 0x472b11f4u } },
        { 0u, { 0x00042021u, 0x04080601u, 0x9dcca8c5u } },
        { 4050964655u, { 0x00042021u, 0x04080601u, 0x9dcca8c5u } },
    };
    for ( const Drawn &d : drawn ) {
        Random random( d.seed );
        for ( const uint32_t number : d.first ) {
            EXPECT_EQ( random.Next(), number ) << "seed " << d.seed;
        }
    }
}
