// The picture placed in a larger frame by whole pixels, centred on black.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "capture/FrameScale.h"

TEST( FrameScale, LargestWholeMultipleThatFits ) {
    const struct { int width, height, scale; } cases[] = {
        { 256, 256, 1 }, { 1920, 1080, 4 }, { 1080, 1920, 4 }, { 3840, 2160, 8 }, { 511, 4096, 1 }, { 512, 512, 2 },
    };
    for ( const auto &c : cases ) {
        EXPECT_EQ( WholeScaleToFit( 256, c.width, c.height ), c.scale ) << c.width << "x" << c.height;
    }
}

// A 2x2 picture of four colours into 7x5: each pixel becomes a 2x2 block, the 4x4 square one
// pixel off the left edge and on the top row (the odd pixels of the margins go right and below).
TEST( FrameScale, EveryPixelABlockCentredOnBlack ) {
    const std::vector<uint8_t> picture = { 10, 11, 12, 20, 21, 22, 30, 31, 32, 40, 41, 42 };
    std::vector<uint8_t> frame( 3, 99 );
    ScaleIntoFrame( picture, 2, 7, 5, frame );
    ASSERT_EQ( frame.size(), 7u * 5 * 3 );
    // Rows from the top, the red value of each pixel: 0 is black.
    const uint8_t expected[5][7] = {
        { 0, 10, 10, 20, 20, 0, 0 },
        { 0, 10, 10, 20, 20, 0, 0 },
        { 0, 30, 30, 40, 40, 0, 0 },
        { 0, 30, 30, 40, 40, 0, 0 },
        { 0, 0, 0, 0, 0, 0, 0 },
    };
    for ( int y = 0; y < 5; y++ ) {
        for ( int x = 0; x < 7; x++ ) {
            const uint8_t *pixel = &frame[( y * 7 + x ) * 3];
            const uint8_t red = expected[y][x];
            EXPECT_EQ( pixel[0], red ) << x << "," << y;
            EXPECT_EQ( pixel[1], red == 0 ? 0 : red + 1 ) << x << "," << y;
            EXPECT_EQ( pixel[2], red == 0 ? 0 : red + 2 ) << x << "," << y;
        }
    }
}
