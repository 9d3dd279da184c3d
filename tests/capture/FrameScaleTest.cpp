// The picture placed in a larger frame by whole pixels, centred on black.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "capture/FrameScale.h"
#include "support/ByteHash.h"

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

// Frames of several shapes, byte for byte as the reference file holds them, and the hash of a
// 1920x1080 frame: the capture's output before it was made by the window's scaler.
TEST( FrameScale, FramesMatchTheReferenceOutput ) {
    const struct { int side, width, height; } cases[] = {
        { 5, 17, 12 }, { 5, 12, 17 }, { 5, 5, 5 }, { 4, 11, 11 }, { 3, 10, 7 },
    };
    std::ifstream file( ORBIVOLTA_SOURCE_DIR "/tests/capture/data/whole-pixels-frame.bin", std::ios::binary );
    const std::string reference( ( std::istreambuf_iterator<char>( file ) ), std::istreambuf_iterator<char>() );
    ASSERT_FALSE( reference.empty() );
    size_t offset = 0;
    for ( const auto &c : cases ) {
        std::vector<uint8_t> picture( static_cast<size_t>( c.side ) * c.side * 3 );
        for ( size_t i = 0; i < picture.size(); i++ ) {
            picture[i] = static_cast<uint8_t>( 1 + i * 7 );
        }
        std::vector<uint8_t> frame( 5, 99 );
        ScaleIntoFrame( picture, c.side, c.width, c.height, frame );
        ASSERT_LE( offset + frame.size(), reference.size() );
        EXPECT_EQ( std::string( frame.begin(), frame.end() ), reference.substr( offset, frame.size() ) )
            << c.side << " into " << c.width << "x" << c.height;
        offset += frame.size();
    }
    EXPECT_EQ( offset, reference.size() );

    std::vector<uint8_t> picture( 256 * 256 * 3 );
    for ( size_t i = 0; i < picture.size(); i++ ) {
        picture[i] = static_cast<uint8_t>( ( i * 2654435761u ) >> 13 );
    }
    std::vector<uint8_t> frame;
    ScaleIntoFrame( picture, 256, 1920, 1080, frame );
    EXPECT_EQ( Fnv1a( frame.data(), frame.size() ), 0x27f5785075391b03ull );
}
