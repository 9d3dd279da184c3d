#include <gtest/gtest.h>

#include <cstring>

#include "gfx/WholePixels.h"

namespace {

const Uint32 bars = 0x5A;               // what the target holds outside the picture

Uint32 ReadPixel( const SDL_Surface *surface, int x, int y ) {
    Uint32 value = 0;
    const int bytes = surface->format->BytesPerPixel;
    memcpy( &value, static_cast<const Uint8 *>( surface->pixels ) + y * surface->pitch + x * bytes, bytes );
    return value;
}

void WritePixel( SDL_Surface *surface, int x, int y, Uint32 value ) {
    const int bytes = surface->format->BytesPerPixel;
    memcpy( static_cast<Uint8 *>( surface->pixels ) + y * surface->pitch + x * bytes, &value, bytes );
}

}  // namespace

TEST( WholePixels, FitsTheLargestWholeScaleCentred ) {
    struct FitCase {
        int targetWidth, targetHeight;
        int scale, x, y;
    };
    const FitCase cases[] = {
        { 768, 768, 3, 0, 0 },          // a window of 3x
        { 1920, 1080, 4, 448, 28 },     // fullscreen on 1080 lines: bars on every side
        { 1024, 768, 3, 128, 0 },       // the narrower side decides
        { 200, 300, 1, -28, 22 },       // even 1x is too wide: cut off, still centred
    };
    for ( const FitCase &c : cases ) {
        const WholePixelFit fit = FitWholePixels( c.targetWidth, c.targetHeight, 256, 256 );
        EXPECT_EQ( fit.scale, c.scale ) << c.targetWidth << "x" << c.targetHeight;
        EXPECT_EQ( fit.x, c.x ) << c.targetWidth << "x" << c.targetHeight;
        EXPECT_EQ( fit.y, c.y ) << c.targetWidth << "x" << c.targetHeight;
    }
}

// A 3x2 picture of distinct pixels scaled 3x into a 10x6 target at (-2, 1): each pixel is a
// 3x3 block, the blocks past the target's edges are cut off, and the rest keeps its bars.
TEST( WholePixels, EachPixelBecomesABlockAndNothingOutsideIsTouched ) {
    const int scale = 3;
    const int atX = -2;
    const int atY = 1;
    for ( int depth : { 8, 16, 24, 32 } ) {
        SDL_Surface *source = SDL_CreateRGBSurface( SDL_SWSURFACE, 3, 2, depth, 0, 0, 0, 0 );
        SDL_Surface *target = SDL_CreateRGBSurface( SDL_SWSURFACE, 10, 6, depth, 0, 0, 0, 0 );
        ASSERT_NE( source, nullptr );
        ASSERT_NE( target, nullptr );
        for ( int y = 0; y < 2; y++ ) {
            for ( int x = 0; x < 3; x++ ) {
                WritePixel( source, x, y, static_cast<Uint32>( 0x10 + y * 3 + x ) );
            }
        }
        for ( int y = 0; y < 6; y++ ) {
            for ( int x = 0; x < 10; x++ ) {
                WritePixel( target, x, y, bars );
            }
        }
        ScaleWholePixels( source, target, scale, atX, atY );
        for ( int y = 0; y < 6; y++ ) {
            for ( int x = 0; x < 10; x++ ) {
                const int sx = ( x - atX ) / scale;
                const int sy = ( y - atY ) / scale;
                const bool inside = x - atX >= 0 && sx < 3 && y - atY >= 0 && sy < 2;
                const Uint32 expected = inside ? static_cast<Uint32>( 0x10 + sy * 3 + sx ) : bars;
                EXPECT_EQ( ReadPixel( target, x, y ), expected ) << depth << " bits at " << x << "," << y;
            }
        }
        SDL_FreeSurface( source );
        SDL_FreeSurface( target );
    }
}
