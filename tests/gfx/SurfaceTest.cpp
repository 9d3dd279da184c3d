/*
 * Checks how a Surface is created, freed, converted, borrowed, blitted and made transparent,
 * without reading any picture file. The fixture opens a new display for each test, because depths
 * -1 and 0 and Convert take their pixel format from it. Results are judged by return values, by
 * pixels read straight from memory, and by the name, which follows the surface's state: a size
 * string after Create, "NONE" once a picture has been freed or converted. Pixel reads assume
 * 32-bit surfaces, so the tests that use them create their surfaces at the display's depth or with
 * explicit 32-bit masks.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "gfx/Surface.h"

namespace {

// A 256x256x32 display on SDL's dummy video driver.
class SurfaceTest : public testing::Test {
protected:
    void SetUp() override {
        // Has to precede SDL_Init, which picks the video driver.
        setenv( "SDL_VIDEODRIVER", "dummy", 1 );
        ASSERT_EQ( SDL_Init( SDL_INIT_VIDEO ), 0 ) << SDL_GetError();
        display = SDL_SetVideoMode( 256, 256, 32, 0 );
        ASSERT_NE( display, nullptr ) << SDL_GetError();
    }
    // SDL_Quit also releases the display surface, so no test frees it.
    void TearDown() override { SDL_Quit(); }

    // For 32-bit surfaces only: pitch is in bytes, so dividing by 4 gives pixels per row. With a
    // pitch of 64, (15,15) is element 15 * 16 + 15 = 255. Coordinates are not checked.
    static Uint32 PixelAt( SDL_Surface *surface, int x, int y ) {
        return static_cast<Uint32 *>( surface->pixels )[y * surface->pitch / 4 + x];
    }

    // Owned by SDL and valid until SDL_Quit.
    SDL_Surface *display = nullptr;
};

}  // namespace

TEST_F( SurfaceTest, CreateByDepth ) {
    struct DepthCase {
        int depth;
        bool made;
        // Expected even when creation fails: a refused depth of 15 still leaves "256x256x15".
        const char *name;
        int bitsPerPixel;
        // 0 for palette surfaces, which have no masks. 0xF800 is the top five bits of a 5-6-5
        // pixel.
        Uint32 rmask;
    };
    // -1 and 0 both mean the display's depth, and the name shows the depth that was chosen, not
    // the one passed in. Depths 15 and 7 are refused.
    const DepthCase cases[] = {
        { -1, true, "256x256x32", 32, display->format->Rmask },
        { 0, true, "256x256x32", 32, display->format->Rmask },
        { 8, true, "256x256x8", 8, 0 },
        { 15, false, "256x256x15", 0, 0 },
        { 16, true, "256x256x16", 16, 0xF800 },
        { 24, true, "256x256x24", 24, 0xFF0000 },
        { 32, true, "256x256x32", 32, display->format->Rmask },
        { 7, false, "256x256x7", 0, 0 },
    };
    for ( const DepthCase &c : cases ) {
        SCOPED_TRACE( c.depth );
        Surface surface;
        EXPECT_EQ( surface.Create( 0, 256, 256, c.depth ), c.made );
        EXPECT_STREQ( surface.name.c_str(), c.name );
        // Fatal on a mismatch, because the checks below dereference the surface.
        ASSERT_EQ( surface.sdlSurface != nullptr, c.made );
        if ( c.made ) {
            EXPECT_EQ( surface.sdlSurface->w, 256 );
            EXPECT_EQ( surface.sdlSurface->h, 256 );
            EXPECT_EQ( surface.sdlSurface->format->BitsPerPixel, c.bitsPerPixel );
            EXPECT_EQ( surface.sdlSurface->format->Rmask, c.rmask );
        }
    }
}

TEST_F( SurfaceTest, EightBitSurfacesGetThe332Palette ) {
    Surface surface;
    ASSERT_TRUE( surface.Create( 0, 16, 16, 8 ) );
    const SDL_Color *colors = surface.sdlSurface->format->palette->colors;
    struct Entry {
        int index;
        Uint8 r, g, b;
    };
    // An index is laid out as rrrgggbb, with red and green scaled by 32 and blue by 64. Index 255
    // gives 7 * 32 = 224 twice and 3 * 64 = 192, so the brightest entry is not pure white. Index
    // 0x1C has only the green bits set.
    const Entry entries[] = { { 0, 0, 0, 0 }, { 255, 224, 224, 192 }, { 0x1C, 0, 224, 0 }, { 0xE0, 224, 0, 0 }, { 3, 0, 0, 192 } };
    for ( const Entry &e : entries ) {
        SCOPED_TRACE( e.index );
        EXPECT_EQ( colors[e.index].r, e.r );
        EXPECT_EQ( colors[e.index].g, e.g );
        EXPECT_EQ( colors[e.index].b, e.b );
    }
}

TEST_F( SurfaceTest, FreeKeepsNameAndLostOnAnEmptySurface ) {
    Surface fresh;
    fresh.Free();
    EXPECT_STREQ( fresh.name.c_str(), "" );
    // Free allocates no name for a surface that never had one, and c_str still answers with an
    // empty string.
    EXPECT_EQ( fresh.name.buffer, nullptr );

    Surface failed;
    EXPECT_FALSE( failed.Create( 0, 256, 256, 15 ) );
    // With no SDL surface to release, Free leaves both the flag and the name of the failed attempt
    // alone.
    failed.lost = true;
    failed.Free();
    EXPECT_STREQ( failed.name.c_str(), "256x256x15" );
    EXPECT_TRUE( failed.lost );

    Surface made;
    ASSERT_TRUE( made.Create( 0, 8, 8, -1 ) );
    // With a surface present, the same call resets the flag and sets the name to "NONE".
    made.lost = true;
    made.Free();
    EXPECT_EQ( made.sdlSurface, nullptr );
    EXPECT_STREQ( made.name.c_str(), "NONE" );
    EXPECT_FALSE( made.lost );
}

TEST_F( SurfaceTest, ConvertAdoptsTheDisplayFormat ) {
    Surface surface;
    EXPECT_FALSE( surface.Convert( nullptr, 0 ) );
    ASSERT_TRUE( surface.Create( 0, 32, 32, 16 ) );
    // Kept only to compare addresses. Convert replaces the surface, so this pointer must not be
    // dereferenced afterwards.
    SDL_Surface *before = surface.sdlSurface;
    ASSERT_TRUE( surface.Convert( nullptr, 0 ) );
    EXPECT_NE( surface.sdlSurface, before );
    EXPECT_EQ( surface.sdlSurface->format->BitsPerPixel, 32 );
    EXPECT_EQ( surface.sdlSurface->format->Rmask, display->format->Rmask );
    EXPECT_STREQ( surface.name.c_str(), "NONE" );
}

TEST_F( SurfaceTest, BorrowedViewsLeaveTheirSurfaceAlive ) {
    SDL_Surface *owned = SDL_CreateRGBSurface( 0, 8, 8, 32, 0xFF0000, 0xFF00, 0xFF, 0 );
    ASSERT_NE( owned, nullptr );
    {
        // The inner scope runs the view's destructor while the SDL surface is still needed.
        Surface view( owned );
        EXPECT_TRUE( view.borrowed );
        EXPECT_STREQ( view.name.c_str(), "" );
    }
    // Still usable after the view has gone.
    EXPECT_EQ( SDL_FillRect( owned, nullptr, 0x123456 ), 0 );
    // The masks given above put red, green and blue where the fill value has them, so it reads
    // back unchanged.
    EXPECT_EQ( PixelAt( owned, 7, 7 ), 0x123456u );

    Surface view( owned );
    // An explicit Free clears a view's pointer and name just as it does for an owned surface.
    view.Free();
    EXPECT_EQ( view.sdlSurface, nullptr );
    EXPECT_STREQ( view.name.c_str(), "NONE" );
}

TEST_F( SurfaceTest, BlitAndBlitRectResults ) {
    Surface source;
    Surface target;
    Surface empty;
    ASSERT_TRUE( source.Create( 0, 4, 4, -1 ) );
    ASSERT_TRUE( target.Create( 0, 16, 16, -1 ) );
    SDL_FillRect( source.sdlSurface, nullptr, 0x00FF00 );
    SDL_FillRect( target.sdlSurface, nullptr, 0 );

    // Only the 2x2 corner from (14,14) to (15,15) lies inside the 16x16 target, so (13,13) stays
    // black.
    EXPECT_TRUE( source.Blit( target, 14, 14 ) );
    EXPECT_EQ( PixelAt( target.sdlSurface, 15, 15 ), 0x00FF00u );
    EXPECT_EQ( PixelAt( target.sdlSurface, 13, 13 ), 0u );

    // Wholly outside: SDL clips everything and reports success.
    EXPECT_TRUE( source.Blit( target, -100, 300 ) );

    // The caller's rectangles survive SDL's clipping.
    const SDL_Rect src = { 0, 0, 4, 4 };
    // Covers -2 to 1 on both axes, so (1,1) is the last pixel drawn. SDL writes the clipped
    // rectangle back into the one it is given, which must not be the caller's.
    const SDL_Rect dst = { -2, -2, 4, 4 };
    EXPECT_TRUE( source.BlitRect( src, target, dst ) );
    EXPECT_EQ( dst.x, -2 );
    EXPECT_EQ( dst.w, 4 );
    EXPECT_EQ( PixelAt( target.sdlSurface, 1, 1 ), 0x00FF00u );

    // A target with no SDL surface: the blit fails, Blit still says true.
    EXPECT_FALSE( source.BlitRect( src, empty, dst ) );
    // A caller cannot learn from Blit that nothing was drawn here; BlitRect reports it.
    EXPECT_TRUE( source.Blit( empty, 0, 0 ) );
    EXPECT_FALSE( source.lost );

    // Without a source surface both calls fail, even though the target is good.
    EXPECT_FALSE( empty.Blit( target, 0, 0 ) );
    EXPECT_FALSE( empty.BlitRect( src, target, dst ) );
}

TEST_F( SurfaceTest, SetAlphaAndColorKey ) {
    Surface empty;
    EXPECT_FALSE( empty.SetAlpha( 128, false ) );
    EXPECT_FALSE( empty.SetAlpha( 0, false ) );
    EXPECT_FALSE( empty.SetColorKey( 0, false ) );

    Surface source;
    Surface target;
    ASSERT_TRUE( source.Create( 0, 1, 1, -1 ) );
    ASSERT_TRUE( target.Create( 0, 1, 1, -1 ) );
    SDL_FillRect( source.sdlSurface, nullptr, 0xFFFFFF );

    EXPECT_TRUE( source.SetAlpha( 128, false ) );
    EXPECT_NE( source.sdlSurface->flags & SDL_SRCALPHA, 0u );
    SDL_FillRect( target.sdlSurface, nullptr, 0 );
    source.Blit( target, 0, 0 );
    const Uint32 blended = PixelAt( target.sdlSurface, 0, 0 ) & 0xFF;
    // White over black at alpha 128 gives about 255 * 128 / 255 = 128. The tolerance of 2 allows
    // for rounding in SDL's blending.
    EXPECT_NEAR( static_cast<int>( blended ), 128, 2 );

    // Alpha 0 switches blending off: the picture is drawn opaque.
    EXPECT_TRUE( source.SetAlpha( 0, false ) );
    EXPECT_EQ( source.sdlSurface->flags & SDL_SRCALPHA, 0u );
    SDL_FillRect( target.sdlSurface, nullptr, 0 );
    source.Blit( target, 0, 0 );
    // The mask drops the top byte, which carries no colour.
    EXPECT_EQ( PixelAt( target.sdlSurface, 0, 0 ) & 0xFFFFFF, 0xFFFFFFu );

    // Colour key: key pixels are not drawn.
    EXPECT_TRUE( source.SetColorKey( SDL_MapRGB( display->format, 255, 255, 255 ), true ) );
    EXPECT_NE( source.sdlSurface->flags & SDL_SRCCOLORKEY, 0u );
    // The key is white, the source's only colour, so nothing is drawn. The non-black fill tells an
    // untouched target from one painted black.
    SDL_FillRect( target.sdlSurface, nullptr, 0x000011 );
    source.Blit( target, 0, 0 );
    EXPECT_EQ( PixelAt( target.sdlSurface, 0, 0 ) & 0xFFFFFF, 0x000011u );
}
