#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fx/BitmapFont.h"

namespace {

// A 128x84 font picture whose every pixel spells its own position: blue its x, green its y, red
// set so that no pixel is black. Each glyph drawn tells which font pixels it came from.
class DrawTextTest : public testing::Test {
protected:
    void SetUp() override {
        font = SDL_CreateRGBSurface( SDL_SWSURFACE, 128, 84, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0 );
        dst = SDL_CreateRGBSurface( SDL_SWSURFACE, 256, 256, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0 );
        ASSERT_NE( font, nullptr );
        ASSERT_NE( dst, nullptr );
        for ( int y = 0; y < font->h; y++ ) {
            for ( int x = 0; x < font->w; x++ ) {
                PixelAt( font, x, y ) = FontPixel( x, y );
            }
        }
        SDL_FillRect( dst, nullptr, 0 );
    }
    void TearDown() override {
        SDL_FreeSurface( font );
        SDL_FreeSurface( dst );
    }

    static Uint32 &PixelAt( SDL_Surface *surface, int x, int y ) {
        return static_cast<Uint32 *>( surface->pixels )[y * surface->pitch / 4 + x];
    }
    static Uint32 FontPixel( int x, int y ) { return 0x800000u | static_cast<Uint32>( y << 8 | x ); }

    // Whether dst shows, from (x, y) on, the w x h font pixels from (fontX, fontY) on.
    testing::AssertionResult Shows( int x, int y, int fontX, int fontY, int w, int h ) {
        for ( int j = 0; j < h; j++ ) {
            for ( int i = 0; i < w; i++ ) {
                if ( PixelAt( dst, x + i, y + j ) != FontPixel( fontX + i, fontY + j ) ) {
                    return testing::AssertionFailure() << "differs at " << x + i << ", " << y + j;
                }
            }
        }
        return testing::AssertionSuccess();
    }
    int DrawnPixels() {
        int drawn = 0;
        for ( int y = 0; y < dst->h; y++ ) {
            for ( int x = 0; x < dst->w; x++ ) {
                drawn += PixelAt( dst, x, y ) != 0;
            }
        }
        return drawn;
    }

    SDL_Surface *font = nullptr;
    SDL_Surface *dst = nullptr;
};

TEST_F( DrawTextTest, EachCodeFromItsCell ) {
    struct CellCase {
        const char *text;
        int fontX, fontY;
    };
    const CellCase cases[] = {
        { "A", 8, 28 }, { "~", 112, 70 }, { " ", 0, 0 }, { "0", 0, 14 }, { "\x7f", 120, 70 },
    };
    for ( const CellCase &c : cases ) {
        SCOPED_TRACE( static_cast<int>( c.text[0] ) );
        SDL_FillRect( dst, nullptr, 0 );
        DrawText( dst, 40, 50, c.text, font );
        EXPECT_TRUE( Shows( 40, 50, c.fontX, c.fontY, 8, 14 ) );
        EXPECT_EQ( DrawnPixels(), 8 * 14 );
    }
}

TEST_F( DrawTextTest, PenMovesEightPixelsPerCharacter ) {
    DrawText( dst, 10, 20, "A~ A", font );
    EXPECT_TRUE( Shows( 10, 20, 8, 28, 8, 14 ) );
    EXPECT_TRUE( Shows( 18, 20, 112, 70, 8, 14 ) );
    EXPECT_TRUE( Shows( 26, 20, 0, 0, 8, 14 ) );
    EXPECT_TRUE( Shows( 34, 20, 8, 28, 8, 14 ) );
    EXPECT_EQ( DrawnPixels(), 4 * 8 * 14 );

    SDL_FillRect( dst, nullptr, 0 );
    DrawText( dst, 10, 20, "", font );
    EXPECT_EQ( DrawnPixels(), 0 );
}

TEST_F( DrawTextTest, ClippedByTheDestinationEdges ) {
    // From x -20 the first two glyphs fall outside and the third loses its left 4 columns.
    DrawText( dst, -20, 30, "ABCD", font );
    EXPECT_TRUE( Shows( 0, 30, 24 + 4, 28, 4, 14 ) );
    EXPECT_TRUE( Shows( 4, 30, 32, 28, 8, 14 ) );
    EXPECT_EQ( DrawnPixels(), ( 4 + 8 ) * 14 );

    // At y 250 only the top 6 rows of each glyph remain; the last glyph loses its right half.
    SDL_FillRect( dst, nullptr, 0 );
    DrawText( dst, 244, 250, "AB", font );
    EXPECT_TRUE( Shows( 244, 250, 8, 28, 8, 6 ) );
    EXPECT_TRUE( Shows( 252, 250, 16, 28, 4, 6 ) );
    EXPECT_EQ( DrawnPixels(), ( 8 + 4 ) * 6 );
}

TEST_F( DrawTextTest, CodesWithoutACellDrawNothingButMoveThePen ) {
    // As a signed char, codes 128 to 255 arrive negative; neither kind has a cell.
    DrawText( dst, 10, 20, "\x01\x1f\x80\xff" "A", font );
    EXPECT_TRUE( Shows( 10 + 4 * 8, 20, 8, 28, 8, 14 ) );
    EXPECT_EQ( DrawnPixels(), 8 * 14 );
}

}  // namespace
