// The generator's icon writer on a small picture: the directory an icon reader walks, and the
// pixels each image holds, the picture's black see-through.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "datagen/IconFile.h"

namespace {

uint32_t Get16( const std::string &bytes, size_t at ) {
    return static_cast<uint8_t>( bytes[at] ) | static_cast<uint8_t>( bytes[at + 1] ) << 8;
}

uint32_t Get32( const std::string &bytes, size_t at ) {
    return Get16( bytes, at ) | Get16( bytes, at + 2 ) << 16;
}

struct Pixel {
    int b, g, r, a;
    bool transparentInMask;
};

// Pixel (x, y), from the top, of the image at offset: BGRA rows bottom-up, then the mask.
Pixel ImagePixel( const std::string &icon, size_t offset, int side, int x, int y ) {
    const size_t row = static_cast<size_t>( side - 1 - y );
    const size_t at = offset + 40 + ( row * static_cast<size_t>( side ) + static_cast<size_t>( x ) ) * 4;
    const size_t maskRowBytes = static_cast<size_t>( ( side + 31 ) / 32 * 4 );
    const size_t mask = offset + 40 + static_cast<size_t>( side * side * 4 ) + row * maskRowBytes + static_cast<size_t>( x / 8 );
    return { static_cast<uint8_t>( icon[at] ), static_cast<uint8_t>( icon[at + 1] ), static_cast<uint8_t>( icon[at + 2] ),
             static_cast<uint8_t>( icon[at + 3] ), ( static_cast<uint8_t>( icon[mask] ) & ( 0x80 >> ( x % 8 ) ) ) != 0 };
}

}  // namespace

// A 6x4 red block with a white pixel at its top left, on black in a 20x12 picture: framed in a
// square of 8 (6 rounded up to a power of two), centred, grown by whole pixels to 16 and 256
// and averaged down to 4.
TEST( IconFile, FramesTheSubjectAndResamplesItToEachSize ) {
    Picture picture( 20, 12 );
    for ( int y = 5; y < 9; y++ ) {
        for ( int x = 9; x < 15; x++ ) {
            picture.At( x, y ) = Rgb( 255, 0, 0 );
        }
    }
    picture.At( 9, 5 ) = Rgb( 255, 255, 255 );
    const std::vector<int> sizes = { 4, 16, 256 };
    const std::string icon = EncodeIcon( picture, sizes );

    ASSERT_GE( icon.size(), 6u + 16u * sizes.size() );
    EXPECT_EQ( Get16( icon, 0 ), 0u );
    EXPECT_EQ( Get16( icon, 2 ), 1u );
    ASSERT_EQ( Get16( icon, 4 ), sizes.size() );
    size_t end = 6 + 16 * sizes.size();
    std::vector<size_t> offsets;
    for ( size_t i = 0; i < sizes.size(); i++ ) {
        SCOPED_TRACE( sizes[i] );
        const size_t entry = 6 + 16 * i;
        const int side = sizes[i];
        EXPECT_EQ( static_cast<uint8_t>( icon[entry] ), side & 0xFF );
        EXPECT_EQ( static_cast<uint8_t>( icon[entry + 1] ), side & 0xFF );
        EXPECT_EQ( Get16( icon, entry + 6 ), 32u );
        const size_t bytes = Get32( icon, entry + 8 );
        const size_t offset = Get32( icon, entry + 12 );
        EXPECT_EQ( offset, end );
        EXPECT_EQ( bytes, 40u + side * side * 4u + static_cast<size_t>( ( side + 31 ) / 32 * 4 * side ) );
        EXPECT_EQ( Get32( icon, offset + 4 ), static_cast<uint32_t>( side ) );
        EXPECT_EQ( Get32( icon, offset + 8 ), static_cast<uint32_t>( side * 2 ) );
        offsets.push_back( offset );
        end = offset + bytes;
    }
    EXPECT_EQ( end, icon.size() );

    // 16: each pixel of the square of 8 a 2x2 block; the subject sits in its columns 1-6, rows 2-5.
    const Pixel corner = ImagePixel( icon, offsets[1], 16, 0, 0 );
    EXPECT_EQ( corner.a, 0 );
    EXPECT_TRUE( corner.transparentInMask );
    const Pixel white = ImagePixel( icon, offsets[1], 16, 3, 5 );
    EXPECT_EQ( ( std::vector<int>{ white.r, white.g, white.b, white.a } ), ( std::vector<int>{ 255, 255, 255, 255 } ) );
    EXPECT_FALSE( white.transparentInMask );
    const Pixel red = ImagePixel( icon, offsets[1], 16, 12, 10 );
    EXPECT_EQ( ( std::vector<int>{ red.r, red.g, red.b, red.a } ), ( std::vector<int>{ 255, 0, 0, 255 } ) );
    EXPECT_EQ( ImagePixel( icon, offsets[1], 16, 14, 10 ).a, 0 );
    EXPECT_EQ( ImagePixel( icon, offsets[1], 16, 12, 12 ).a, 0 );
    // 256: 32x32 blocks, the white one at the block's top left.
    EXPECT_EQ( ImagePixel( icon, offsets[2], 256, 32, 64 ).g, 255 );
    EXPECT_EQ( ImagePixel( icon, offsets[2], 256, 63, 95 ).g, 255 );
    EXPECT_EQ( ImagePixel( icon, offsets[2], 256, 64, 95 ).g, 0 );
    // 4: each pixel the mean of a 2x2 block. Columns 2-3 of rows 2-3 are all red; columns 0-1
    // of rows 2-3 half red (the white one among them, straight colour kept), half clear.
    const Pixel inside = ImagePixel( icon, offsets[0], 4, 1, 1 );
    EXPECT_EQ( ( std::vector<int>{ inside.r, inside.g, inside.b, inside.a } ), ( std::vector<int>{ 255, 0, 0, 255 } ) );
    const Pixel edge = ImagePixel( icon, offsets[0], 4, 0, 1 );
    EXPECT_EQ( edge.a, 128 );
    EXPECT_EQ( edge.r, 255 );
    EXPECT_EQ( edge.g, 128 );
    EXPECT_FALSE( edge.transparentInMask );
}
