// The PNG writer, read back by SDL_image's decoder (Debian's libpng underneath).
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "capture/PngWriter.h"

namespace {

// Flat areas, gradients both ways and noise, so that every row filter gets its turn.
std::vector<uint8_t> TestPicture( int width, int height ) {
    std::vector<uint8_t> rgb;
    // A fixed seed makes the same picture on every run. The unsigned arithmetic wraps, and the
    // higher bits are used because the low bits of such a generator repeat quickly.
    uint32_t noise = 12345;
    for ( int y = 0; y < height; y++ ) {
        for ( int x = 0; x < width; x++ ) {
            noise = noise * 1103515245u + 12345u;
            // Rounding down makes the single row of a 1x1 picture noisy, and rows 1 and 2 of a 7x3
            // one.
            const bool noisy = y >= height / 2;
            rgb.push_back( static_cast<uint8_t>( noisy ? noise >> 24 : x * 4 ) );
            rgb.push_back( static_cast<uint8_t>( noisy ? noise >> 16 : y * 5 ) );
            rgb.push_back( static_cast<uint8_t>( x < width / 3 ? 200 : x * y ) );
        }
    }
    return rgb;
}

}  // namespace

TEST( PngWriter, DecodesToTheSamePixels ) {
    // The 7x3 picture has rows of 21 bytes, not a multiple of four, and 1x1 has no neighbouring
    // pixels for a filter to use.
    for ( const auto &size : { std::pair<int, int>{ 256, 256 }, { 7, 3 }, { 1, 1 } } ) {
        const std::vector<uint8_t> rgb = TestPicture( size.first, size.second );
        const std::string png = EncodePng( rgb, size.first, size.second );
        SDL_RWops *stream = SDL_RWFromConstMem( png.data(), static_cast<int>( png.size() ) );
        SDL_Surface *picture = IMG_LoadPNG_RW( stream );
        // The loader leaves the stream open, so it is closed here, before the check that may leave
        // the test.
        SDL_RWclose( stream );
        ASSERT_NE( picture, nullptr ) << IMG_GetError();
        ASSERT_EQ( picture->w, size.first );
        ASSERT_EQ( picture->h, size.second );
        std::vector<uint8_t> decoded;
        for ( int y = 0; y < picture->h; y++ ) {
            for ( int x = 0; x < picture->w; x++ ) {
                // Rows are stepped by pitch, which may include padding after the last pixel.
                const Uint8 *at = static_cast<const Uint8 *>( picture->pixels ) + y * picture->pitch +
                                  x * picture->format->BytesPerPixel;
                Uint32 pixel = 0;
                // Copies just the pixel's own bytes; reading a whole Uint32 could be misaligned or
                // run past the end of the last row.
                memcpy( &pixel, at, picture->format->BytesPerPixel );
                Uint8 r, g, b;
                SDL_GetRGB( pixel, picture->format, &r, &g, &b );
                decoded.insert( decoded.end(), { r, g, b } );
            }
        }
        SDL_FreeSurface( picture );
        EXPECT_EQ( decoded, rgb ) << size.first << "x" << size.second;
    }
}
