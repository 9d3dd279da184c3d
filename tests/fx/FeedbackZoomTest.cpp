#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

#include "fx/FeedbackZoom.h"
#include "fx/FeedbackZoomPlain.h"

namespace {

// A source whose every pixel holds its own number in the ring of 65536, so each destination
// pixel tells which source pixel it was read from.
class FeedbackZoomTest : public testing::Test {
protected:
    void SetUp() override {
        src = MakeBuffer();
        dst = MakeBuffer();
        ASSERT_EQ( src->pitch, 1024 );
        Uint32 *pixels = static_cast<Uint32 *>( src->pixels );
        for ( Uint32 i = 0; i < 65536; i++ ) {
            pixels[i] = i;
        }
        std::memset( JitterTable, 0, sizeof JitterTable );
    }
    void TearDown() override {
        SDL_FreeSurface( src );
        SDL_FreeSurface( dst );
    }

    static SDL_Surface *MakeBuffer() {
        return SDL_CreateRGBSurface( SDL_SWSURFACE, 256, 256, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0 );
    }
    // The source pixel number read by destination pixel (x, y).
    static Uint32 Read( SDL_Surface *surface, int x, int y ) {
        return static_cast<Uint32 *>( surface->pixels )[y * 256 + x];
    }
    static const Uint32 *Row( SDL_Surface *surface, int y ) { return static_cast<Uint32 *>( surface->pixels ) + y * 256; }
    static Uint32 Ring( int row, int column ) { return static_cast<Uint32>( row * 256 + column ) & 0xFFFF; }

    SDL_Surface *src = nullptr;
    SDL_Surface *dst = nullptr;
};

TEST_F( FeedbackZoomTest, WorkedExampleWithoutJitter ) {
    const ZoomSteps steps = ZoomStepsFor( 1.0, 0.0, 0.0f, 0.0f );
    EXPECT_EQ( static_cast<int>( steps.u * 256 ), -32 );
    EXPECT_EQ( static_cast<int>( steps.v * 256 ), -110 );

    FeedbackZoom( dst, 1.0, 0.0, src, 0.0f, 0.0f );
    EXPECT_EQ( Read( dst, 0, 0 ), Ring( 254, 255 ) );
    EXPECT_EQ( Read( dst, 255, 0 ), Ring( 255, 254 ) );
    EXPECT_EQ( Read( dst, 0, 255 ), Ring( 254, 0 ) );
    EXPECT_EQ( Read( dst, 128, 128 ), Ring( 127, 127 ) );
    // Everywhere one row up, and one column to the left until the row start drifts past 0.
    for ( int y = 0; y < 256; y++ ) {
        const int shift = static_cast<int>( Read( dst, 128, y ) ) - static_cast<int>( Ring( y - 1, 128 ) );
        ASSERT_TRUE( shift == -1 || shift == 0 ) << "row " << y;
        for ( int x = 0; x < 256; x++ ) {
            ASSERT_EQ( Read( dst, x, y ), Ring( y - 1, x + shift ) ) << x << ", " << y;
        }
    }
}

TEST_F( FeedbackZoomTest, ColumnStepsOfWholeTurns ) {
    struct StepCase {
        double angle;
        int su, sv;
    };
    // The single-precision unit makes these a little more than a quarter, half and full turn.
    const StepCase cases[] = { { 0, 256, 0 }, { 64, 0, 255 }, { 128, -255, 0 }, { 256, 255, 0 } };
    for ( const StepCase &c : cases ) {
        SCOPED_TRACE( c.angle );
        const ZoomSteps steps = ZoomStepsFor( 1.0, c.angle, 0.0f, 0.0f );
        EXPECT_EQ( steps.su, c.su );
        EXPECT_EQ( steps.sv, c.sv );
    }
}

TEST_F( FeedbackZoomTest, ZoomZeroIsASpeckleAroundTheShiftedCentre ) {
    struct SpeckleCase {
        float dx, dy;
        int row, column;                        // the centre, before wrapping
    };
    const SpeckleCase cases[] = {
        { 0.0f, 0.0f, 127, 127 },
        { 10.5f, -3.25f, 123, 137 },
        { -127.5f, 128.0f, 255, -1 },           // the last pixel of row 254, below it row 0
    };
    srand( 5 );
    InitJitterTable();
    for ( const SpeckleCase &c : cases ) {
        SCOPED_TRACE( testing::Message() << c.dx << ", " << c.dy );
        std::set<Uint32> allowed;
        for ( int j = -1; j <= 1; j++ ) {
            for ( int i = -1; i <= 1; i++ ) {
                allowed.insert( Ring( c.row + j, c.column + i ) );
            }
        }
        FeedbackZoom( dst, 0.0, 37.0, src, c.dx, c.dy );
        std::set<Uint32> seen;
        for ( int y = 0; y < 256; y++ ) {
            for ( int x = 0; x < 256; x++ ) {
                seen.insert( Read( dst, x, y ) );
            }
        }
        EXPECT_EQ( seen, allowed );
    }
}

// A shift of 256 is a whole turn of the ring in y, and one row in x, but for the rounding of
// the start point in single precision, which moves a few rows by a pixel.
TEST_F( FeedbackZoomTest, ShiftsOf256WrapAroundTheRing ) {
    struct ShiftCase {
        float dx, dy, sameDx, sameDy;
    };
    const ShiftCase cases[] = { { 0.0f, 256.0f, 0.0f, 0.0f }, { 256.0f, 0.0f, 0.0f, 1.0f } };
    srand( 9 );
    InitJitterTable();
    SDL_Surface *same = MakeBuffer();
    for ( const ShiftCase &c : cases ) {
        for ( const double angle : { 0.0, 20.0, 100.0 } ) {
            SCOPED_TRACE( testing::Message() << c.dx << ", " << c.dy << " at " << angle );
            srand( 1 );
            FeedbackZoom( dst, 1.0, angle, src, c.dx, c.dy );
            srand( 1 );
            FeedbackZoom( same, 1.0, angle, src, c.sameDx, c.sameDy );
            int differing = 0;
            for ( int y = 0; y < 256; y++ ) {
                for ( int x = 0; x < 256; x++ ) {
                    const int step = static_cast<int16_t>( Read( dst, x, y ) - Read( same, x, y ) );
                    const int rows = ( step + 256 * 2 + 128 ) / 256 - 2;
                    const int columns = step - rows * 256;
                    ASSERT_TRUE( std::abs( rows ) <= 1 && std::abs( columns ) <= 1 )
                        << "read " << step << " pixels away at " << x << ", " << y;
                    differing += step != 0;
                }
            }
            EXPECT_LT( differing, 65536 / 20 );
        }
    }
    SDL_FreeSurface( same );
}

TEST_F( FeedbackZoomTest, OneRandPerRowPicksItsJitterRow ) {
    // Row r of the table spells r in the x jitter of its first five pixels.
    for ( int r = 0; r < 32; r++ ) {
        for ( int bit = 0; bit < 5; bit++ ) {
            JitterTable[r][2 * bit] = ( r >> bit ) & 1;
        }
    }
    srand( 3 );
    FeedbackZoom( dst, 1.0, 0.0, src, 0.0f, 0.0f );
    const int next = rand();
    srand( 3 );
    for ( int y = 0; y < 256; y++ ) {
        // At angle 0 pixel k reads 5 - k pixels before pixel 5, which has no jitter, plus its own.
        int row = 0;
        for ( int bit = 0; bit < 5; bit++ ) {
            row |= static_cast<int>( ( Read( dst, bit, y ) - ( Read( dst, 5, y ) - ( 5 - bit ) ) ) & 0xFFFF ) << bit;
        }
        ASSERT_EQ( row, rand() % 32 ) << "row " << y;
    }
    EXPECT_EQ( rand(), next ) << "exactly 256 draws per call";
}

TEST_F( FeedbackZoomTest, SameAsThePlainLoop ) {
    srand( 2 );
    InitJitterTable();
    SDL_Surface *plain = MakeBuffer();
    const double angles[] = { 0, 1, 20, 31.5, 32, 63.9, 64, 64.1, 100, 128, 191, 200, 256, -37.25, 1000.3 };
    const double zooms[] = { 0, 0.5, 0.9, 1, 1.12, 2, 4, -1.5 };
    const float shifts[][2] = { { 0, 0 }, { 0.3f, -0.7f }, { 256, 0 }, { 1800.5f, -300.25f } };
    for ( const double angle : angles ) {
        for ( const double zoom : zooms ) {
            for ( const auto &shift : shifts ) {
                SCOPED_TRACE( testing::Message() << "zoom " << zoom << ", angle " << angle << ", shift "
                                                 << shift[0] << ", " << shift[1] );
                const unsigned seed = static_cast<unsigned>( angle * 10 + zoom * 100 + shift[0] );
                srand( seed );
                FeedbackZoom( dst, zoom, angle, src, shift[0], shift[1] );
                const int next = rand();
                srand( seed );
                FeedbackZoomPlain( plain, zoom, angle, src, shift[0], shift[1] );
                ASSERT_EQ( std::memcmp( dst->pixels, plain->pixels, 65536 * 4 ), 0 );
                ASSERT_EQ( rand(), next );
            }
        }
    }
    SDL_FreeSurface( plain );
}

TEST( JitterTable, StepsOfOneThreeFifthsZero ) {
    srand( 4 );
    InitJitterTable();
    int counts[3] = {};
    for ( const auto &row : JitterTable ) {
        for ( const int32_t element : row ) {
            ASSERT_TRUE( element >= -1 && element <= 1 ) << element;
            counts[element + 1]++;
        }
    }
    const double total = 32 * 512;
    EXPECT_NEAR( counts[1] / total, 0.6, 0.03 );
    EXPECT_NEAR( counts[0] / total, 0.2, 0.03 );
    EXPECT_NEAR( counts[2] / total, 0.2, 0.03 );
}

}  // namespace
