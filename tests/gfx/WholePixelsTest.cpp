#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "gfx/WholePixels.h"
#include "support/ByteHash.h"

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

TEST( WholePixels, LargestWholeScaleThatFits ) {
    const struct { int width, height, scale; } cases[] = {
        { 256, 256, 1 }, { 1920, 1080, 4 }, { 1080, 1920, 4 }, { 3840, 2160, 8 }, { 511, 4096, 1 }, { 512, 512, 2 },
        { 100, 100, 1 },                // too small: still 1
    };
    for ( const auto &c : cases ) {
        EXPECT_EQ( LargestWholeScale( c.width, c.height, 256, 256 ), c.scale ) << c.width << "x" << c.height;
    }
    EXPECT_EQ( LargestWholeScale( 1920, 1080, 320, 200 ), 5 );   // a wide picture: the height decides
}

// A 5x3 picture of distinct bytes at every depth into targets filled with 0xA5, placed by the
// fit and at given places (cut off at every edge), byte for byte as the reference file holds
// them: the scaler's output before it served the capture program too.
TEST( WholePixels, SurfacesMatchTheReferenceOutput ) {
    struct SurfaceCase {
        int targetWidth, targetHeight;
        bool fit;                       // placed by FitWholePixels, else at scale, x, y
        int scale, x, y;
    };
    const SurfaceCase cases[] = {
        { 17, 11, true, 0, 0, 0 }, { 11, 17, true, 0, 0, 0 }, { 5, 3, true, 0, 0, 0 },  { 4, 2, true, 0, 0, 0 },
        { 10, 6, false, 3, -2, 1 }, { 12, 9, false, 2, 3, -1 }, { 9, 7, false, 4, -7, -5 },
    };
    std::ifstream file( ORBIVOLTA_SOURCE_DIR "/tests/gfx/data/whole-pixels-surface.bin", std::ios::binary );
    const std::string reference( ( std::istreambuf_iterator<char>( file ) ), std::istreambuf_iterator<char>() );
    ASSERT_FALSE( reference.empty() );
    size_t offset = 0;
    for ( int depth : { 8, 16, 24, 32 } ) {
        for ( const SurfaceCase &c : cases ) {
            SDL_Surface *source = SDL_CreateRGBSurface( SDL_SWSURFACE, 5, 3, depth, 0, 0, 0, 0 );
            SDL_Surface *target = SDL_CreateRGBSurface( SDL_SWSURFACE, c.targetWidth, c.targetHeight, depth, 0, 0, 0, 0 );
            ASSERT_NE( source, nullptr );
            ASSERT_NE( target, nullptr );
            const int rowBytes = c.targetWidth * target->format->BytesPerPixel;
            for ( int y = 0; y < 3; y++ ) {
                Uint8 *row = static_cast<Uint8 *>( source->pixels ) + y * source->pitch;
                for ( int i = 0; i < 5 * source->format->BytesPerPixel; i++ ) {
                    row[i] = static_cast<Uint8>( 1 + y * 40 + i );
                }
            }
            for ( int y = 0; y < c.targetHeight; y++ ) {
                memset( static_cast<Uint8 *>( target->pixels ) + y * target->pitch, 0xA5, rowBytes );
            }
            const WholePixelFit fit = c.fit ? FitWholePixels( c.targetWidth, c.targetHeight, 5, 3 )
                                            : WholePixelFit{ c.scale, c.x, c.y };
            ScaleWholePixels( source, target, fit.scale, fit.x, fit.y );
            for ( int y = 0; y < c.targetHeight; y++, offset += rowBytes ) {
                ASSERT_LE( offset + rowBytes, reference.size() );
                EXPECT_EQ( memcmp( static_cast<Uint8 *>( target->pixels ) + y * target->pitch, reference.data() + offset,
                                   rowBytes ),
                           0 )
                    << depth << " bits into " << c.targetWidth << "x" << c.targetHeight << ", row " << y;
            }
            SDL_FreeSurface( source );
            SDL_FreeSurface( target );
        }
    }
    EXPECT_EQ( offset, reference.size() );
}

// The full-size case of the Windows window, fullscreen on 1366x768: the hash of the scaler's
// output before it served the capture program too.
TEST( WholePixels, FullscreenFrameMatchesTheReferenceHash ) {
    SDL_Surface *source = SDL_CreateRGBSurface( SDL_SWSURFACE, 256, 256, 32, 0xFF0000, 0xFF00, 0xFF, 0 );
    SDL_Surface *target = SDL_CreateRGBSurface( SDL_SWSURFACE, 1366, 768, 32, 0xFF0000, 0xFF00, 0xFF, 0 );
    ASSERT_NE( source, nullptr );
    ASSERT_NE( target, nullptr );
    for ( int y = 0; y < 256; y++ ) {
        for ( int x = 0; x < 256 * 4; x++ ) {
            static_cast<Uint8 *>( source->pixels )[y * source->pitch + x] =
                static_cast<Uint8>( ( static_cast<unsigned>( y * 1024 + x ) * 2654435761u ) >> 13 );
        }
    }
    SDL_FillRect( target, nullptr, 0 );
    const WholePixelFit fit = FitWholePixels( target->w, target->h, 256, 256 );
    ScaleWholePixels( source, target, fit.scale, fit.x, fit.y );
    uint64_t hash = fnvOffsetBasis;
    for ( int y = 0; y < target->h; y++ ) {
        hash = Fnv1a( static_cast<const Uint8 *>( target->pixels ) + y * target->pitch, target->w * 4, hash );
    }
    EXPECT_EQ( hash, 0x50a2a11d47fddbc3ull );
    SDL_FreeSurface( source );
    SDL_FreeSurface( target );
}
