/*
 * Checks inside the test process when CreateBuffers accepts a display and a yoq picture, and where
 * DrawFrame then puts the pixels. Each test first opens a dummy display of a chosen depth, then
 * hands a screen surface to CreateBuffers together with the fixture's DemoRun. A thrown Error
 * comes back as its message, so acceptance and refusal are both compared as strings. One test goes
 * on to draw a frame and reads single pixels back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "demo/DemoRun.h"
#include "demo/FrameClock.h"
#include "diag/Error.h"

namespace {

// A song that stands still: DrawFrame gets the same position and row however often it asks.
class FixedSong : public SongCursor {
public:
    explicit FixedSong( int position ) : position( position ) {}
    int Position() override { return position; }
    int Row() override { return 1; }
    int position;
};

const Uint32 yoqColor = 0x00E0A000;

// The run's surfaces on SDL's dummy display, the yoq picture of one colour.
class DemoRunTest : public testing::Test {
protected:
    void OpenDisplay( int depth ) {
        // The 1 overwrites a driver set by the caller, and this must come before SDL_Init, which
        // reads the variable when it starts video.
        setenv( "SDL_VIDEODRIVER", "dummy", 1 );
        ASSERT_EQ( SDL_Init( SDL_INIT_VIDEO ), 0 );
        ASSERT_NE( SDL_SetVideoMode( 256, 256, depth, SDL_SWSURFACE ), nullptr );
    }
    void TearDown() override {
        // The run goes first, so that its surfaces are released while SDL is still up.
        run.reset();
        SDL_Quit();
    }
    // Returns "" when nothing is thrown; an exception of another type passes through and fails the
    // test.
    std::string CreateBuffersError( Surface &screen ) {
        try {
            CreateBuffers( *run, screen );
        } catch ( const Error &error ) {
            return error.message;
        }
        return "";
    }

    std::unique_ptr<DemoRun> run = std::make_unique<DemoRun>();
};

const char *const yoqRefused =
    "Cannot use picture 'zip:data.pak,data/yoq.bmp': it must be 256x256 pixels at 32 bits per pixel, rows 1024 bytes apart";

}  // namespace

TEST_F( DemoRunTest, ADisplayTheZoomCannotWriteIsDrawnThroughABuffer ) {
    OpenDisplay( 32 );
    ASSERT_TRUE( run->pictures.yoq.Create( 0, 256, 256, -1 ) );
    SDL_FillRect( run->pictures.yoq.sdlSurface, nullptr, yoqColor );
    Surface direct( SDL_GetVideoSurface() );
    EXPECT_EQ( CreateBuffersError( direct ), "" );
    // A row of 256 pixels at 4 bytes is 1024 bytes, the layout the zoom needs, so no buffer is
    // made.
    EXPECT_EQ( run->zoomBuffer.sdlSurface, nullptr );

    // A larger display: the yoq zoom lands in its top-left corner, the rest stays.
    Surface wide;
    // Here the rows take at least 320 * 4 = 1280 bytes, so the zoom needs the buffer. With 240
    // rows the display is also lower than the 256-row zoom, whose last 16 rows are cut off.
    ASSERT_TRUE( wide.Create( 0, 320, 240, -1 ) );
    SDL_FillRect( wide.sdlSurface, nullptr, 0x000000FF );
    EXPECT_EQ( CreateBuffersError( wide ), "" );
    ASSERT_NE( run->zoomBuffer.sdlSurface, nullptr );
    FixedSong song( 3 );
    FrameClock clock;
    clock.AdvanceTo( 0 );
    DrawFrame( *run, wide, song, clock );
    const Uint32 *pixels = static_cast<const Uint32 *>( wide.sdlSurface->pixels );
    // pitch counts bytes and pixels are 4 bytes each: 1280 / 4 = 320 pixels from one row to the
    // next.
    const int stride = wide.sdlSurface->pitch / 4;
    EXPECT_EQ( pixels[0] & 0xFFFFFF, yoqColor );
    // Column 255 of the bottom row is the last pixel the zoom covers; column 256 beside it must
    // still hold the blue fill.
    EXPECT_EQ( pixels[239 * stride + 255] & 0xFFFFFF, yoqColor );
    EXPECT_EQ( pixels[239 * stride + 256] & 0xFFFFFF, 0xFFu );
    EXPECT_EQ( pixels[10 * stride + 319] & 0xFFFFFF, 0xFFu );
}

TEST_F( DemoRunTest, RefusesAYoqPictureTheZoomCannotRead ) {
    OpenDisplay( 32 );
    Surface screen( SDL_GetVideoSurface() );
    // Each entry breaks the rule in its own way: 256x255 has the right row length but lacks one
    // row, 512x256 has rows of 2048 bytes, and 256 pixels take 512 bytes at 16 bits and 768 at 24.
    const struct {
        int width, height, depth;
    } pictures[] = { { 128, 128, -1 }, { 256, 255, -1 }, { 512, 256, -1 }, { 256, 256, 16 }, { 256, 256, 24 } };
    for ( const auto &picture : pictures ) {
        SCOPED_TRACE( testing::Message() << picture.width << "x" << picture.height << "x" << picture.depth );
        ASSERT_TRUE( run->pictures.yoq.Create( 0, picture.width, picture.height, picture.depth ) );
        EXPECT_EQ( CreateBuffersError( screen ), yoqRefused );
    }
    // With no surface at all the picture is refused with the same message.
    run->pictures.yoq.Free();
    EXPECT_EQ( CreateBuffersError( screen ), yoqRefused );
}

TEST_F( DemoRunTest, RefusesFeedbackBuffersOfAnotherDepth ) {
    OpenDisplay( 16 );
    ASSERT_EQ( SDL_GetVideoSurface()->format->BitsPerPixel, 16 );
    Surface screen( SDL_GetVideoSurface() );
    // The yoq picture was never created, yet the error names the feedback buffers: the display's
    // depth is refused before the picture is.
    EXPECT_EQ( CreateBuffersError( screen ),
               "Cannot make the feedback buffers: the display must offer 256x256 pixels at 32 bits per pixel, rows 1024 bytes apart" );
}
