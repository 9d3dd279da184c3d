// The demo's pictures as a user meets them: read from data.pak at start-up, the small one in the
// corner of every frame, a missing one stopping the demo with its name.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdlib>
#include <memory>
#include <string>

#include "support/DemoDataFixture.h"
#include "support/Process.h"

namespace {

const std::string demoPath = std::string( ORBIVOLTA_BINARY_DIR ) + "/orbivolta";
const int overlayAt = 192;              // px, the small picture's corner on the display
const int smallAlpha = 128;

using SurfacePointer = std::unique_ptr<SDL_Surface, void ( * )( SDL_Surface * )>;

class PictureStartup : public testing::Test {
protected:
    void SetUp() override { folder = MakeTempDir( "pictures" ); }
    void TearDown() override { RemoveTree( folder ); }

    ProcessResult Run( const std::string &extraVariable, const std::string &sigtermOnFile ) {
        ProcessOptions options;
        options.workingDirectory = folder;
        options.environment = { "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", extraVariable };
        options.sigtermOnFile = sigtermOnFile;
        options.timeoutMs = 30000;
        return RunProcess( { demoPath }, options );
    }

    std::string folder;
};

// The saved frame as 0xRRGGBB pixels.
SurfacePointer LoadFrame( const std::string &path ) {
    SurfacePointer file( SDL_LoadBMP( path.c_str() ), SDL_FreeSurface );
    if ( file == nullptr ) {
        return SurfacePointer( nullptr, SDL_FreeSurface );
    }
    SurfacePointer frame( SDL_CreateRGBSurface( 0, file->w, file->h, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0 ), SDL_FreeSurface );
    SDL_BlitSurface( file.get(), nullptr, frame.get(), nullptr );
    return frame;
}

Rgb PixelAt( const SDL_Surface *frame, int x, int y ) {
    const Uint32 pixel = static_cast<const Uint32 *>( frame->pixels )[y * frame->pitch / 4 + x];
    return { static_cast<Uint8>( pixel >> 16 ), static_cast<Uint8>( pixel >> 8 ), static_cast<Uint8>( pixel ) };
}

// The colour of source drawn with alpha over background, within SDL's rounding.
bool Blended( const Rgb &pixel, const Rgb &source, const Rgb &background ) {
    const auto near = []( int got, int over, int from ) {
        return std::abs( got - ( over + ( from - over ) * smallAlpha / 255 ) ) <= 2;
    };
    return near( pixel.r, background.r, source.r ) && near( pixel.g, background.g, source.g ) &&
           near( pixel.b, background.b, source.b );
}

}  // namespace

TEST_F( PictureStartup, AMissingPictureStopsTheDemoWithItsName ) {
    ASSERT_TRUE( WriteTestArchive( folder + "/data.pak", DemoDataMembers( "data/font.bmp" ) ) );
    const ProcessResult result = Run( "", "" );
    EXPECT_FALSE( result.timedOut );
    EXPECT_EQ( result.exitCode, 0 );
    EXPECT_EQ( result.out, "" );
    EXPECT_EQ( result.err, "Cannot Load Bitmap: 'zip:data.pak,data/font.bmp'" );
}

// SDL's dummy video driver saves every presented frame as a BMP file; the first one is the
// display as the mode was set, the second the demo's first frame. Each row of the small picture
// is checked against the background its transparent half leaves visible.
TEST_F( PictureStartup, TheSmallPictureIsInTheCornerOfTheFirstFrame ) {
    ASSERT_TRUE( WriteTestArchive( folder + "/data.pak", DemoDataMembers() ) );
    const std::string firstFrame = "SDL_window1-00000002.bmp";
    const ProcessResult result = Run( "SDL_VIDEO_DUMMY_SAVE_FRAMES=1", firstFrame );
    ASSERT_FALSE( result.timedOut );
    ASSERT_EQ( result.exitCode, 0 ) << result.err;

    const SurfacePointer frame = LoadFrame( folder + "/" + firstFrame );
    ASSERT_NE( frame, nullptr ) << SDL_GetError();
    ASSERT_EQ( frame->w, 256 );
    ASSERT_EQ( frame->h, 256 );
    for ( int y = 0; y < smallPictureSize; y++ ) {
        const Rgb background = PixelAt( frame.get(), overlayAt, overlayAt + y );
        for ( int x = -1; x <= smallPictureSize; x++ ) {
            const bool inside = x >= 0 && x < smallPictureSize;
            const Rgb source = inside ? SmallPicturePixel( x, y ) : Rgb();
            const Rgb pixel = PixelAt( frame.get(), overlayAt + x, overlayAt + y );
            if ( source == Rgb() ) {
                ASSERT_TRUE( pixel == background ) << "at " << x << "," << y;
            } else {
                ASSERT_TRUE( Blended( pixel, source, background ) ) << "at " << x << "," << y << ": "
                    << int( pixel.r ) << " " << int( pixel.g ) << " " << int( pixel.b );
            }
        }
    }
}
