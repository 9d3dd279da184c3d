// Surface::Load on pictures from archives and from disk, in both formats and in neither.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "diag/Error.h"
#include "gfx/Surface.h"
#include "support/ArchiveFixture.h"
#include "support/PictureFixture.h"
#include "support/Process.h"

namespace {

// With x up to 11 and y up to 6 no channel wraps: red ends at 176, green at 96, and blue falls
// from 255 to 167. Each pixel has its own colour, so a flipped, shifted or channel-swapped decode
// shows up.
Rgb Gradient( int x, int y ) {
    return { static_cast<uint8_t>( x * 16 ), static_cast<uint8_t>( y * 16 ), static_cast<uint8_t>( 255 - x * 8 ) };
}

const TestPicture picture = MakePicture( 12, 7, Gradient );   // odd width: BMP rows are padded

// Counts the entries of Linux's /proc/self/fd. Reading the directory takes a descriptor of its
// own, which is counted as well, so only the difference between two calls means anything.
int OpenFileCount() {
    return static_cast<int>( std::distance( std::filesystem::directory_iterator( "/proc/self/fd" ),
                                            std::filesystem::directory_iterator() ) );
}

// Steps by pitch, since rows may be padded, and handles one to four bytes per pixel.
Rgb PixelAt( SDL_Surface *surface, int x, int y ) {
    const int bytes = surface->format->BytesPerPixel;
    const Uint8 *at = static_cast<const Uint8 *>( surface->pixels ) + y * surface->pitch + x * bytes;
    Uint32 value = 0;
    for ( int i = 0; i < bytes; i++ ) {
        // Builds the value low byte first, as a little-endian machine stores it: bytes 10, 20, 30
        // (hex) become 0x302010. Going byte by byte also covers 24-bit pixels, which no integer
        // type matches.
        value |= static_cast<Uint32>( at[i] ) << ( 8 * i );
    }
    Rgb colour;
    // The surface's own masks split the value, so BMP and TGA results compare equal whatever their
    // channel order.
    SDL_GetRGB( value, surface->format, &colour.r, &colour.g, &colour.b );
    return colour;
}

// A display on the dummy driver, in a fresh working directory with pictures in pictures.pak and
// on disk.
class SurfaceLoadTest : public testing::Test {
protected:
    void SetUp() override {
        // SDL reads the variable during SDL_Init, so it has to be set first.
        setenv( "SDL_VIDEODRIVER", "dummy", 1 );
        ASSERT_EQ( SDL_Init( SDL_INIT_VIDEO ), 0 ) << SDL_GetError();
        ASSERT_NE( SDL_SetVideoMode( 256, 256, 32, 0 ), nullptr ) << SDL_GetError();
        // Saved before the change of directory, because TearDown goes back to it.
        previous = std::filesystem::current_path();
        folder = MakeTempDir( "load" );
        // The archive and the files below are written under relative names, so this comes before
        // them.
        std::filesystem::current_path( folder );
        ASSERT_TRUE( WriteTestArchive( "pictures.pak", {
            DeflatedMember( "pictures/gradient.bmp", EncodeBMP( picture ) ),
            DeflatedMember( "pictures/gradient.tga", EncodeTGA( picture ) ),
            DeflatedMember( "pictures/notes.txt", SampleText( 500 ) ),
            StoredMember( "pictures/empty.bmp", "" ),
        } ) );
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before a test reads it.
        std::ofstream( "gradient.bmp", std::ios::binary ) << EncodeBMP( picture );
        std::ofstream( "gradient.tga", std::ios::binary ) << EncodeTGA( picture );
    }
    void TearDown() override {
        // Leaves the folder before it is deleted, so the process does not stay in a directory that
        // is gone.
        std::filesystem::current_path( previous );
        RemoveTree( folder );
        SDL_Quit();
    }

    std::filesystem::path previous;
    std::string folder;
};

}  // namespace

TEST_F( SurfaceLoadTest, LoadsBmpThenTgaAndClosesTheStream ) {
    const char *const names[] = {
        "zip:pictures.pak,pictures/gradient.bmp",
        "zip:pictures.pak,pictures/gradient.tga",
        "gradient.bmp",
        "gradient.tga",
    };
    // The same picture goes through both formats and both sources, archive and disk, and has to
    // come out the same.
    for ( const char *name : names ) {
        SCOPED_TRACE( name );
        const int filesBefore = OpenFileCount();
        Surface surface;
        ASSERT_NO_THROW( surface.Load( name ) );
        // An equal count shows that Load closed its stream, and the archive where there was one.
        EXPECT_EQ( OpenFileCount(), filesBefore );
        EXPECT_STREQ( surface.name.c_str(), name );
        ASSERT_NE( surface.sdlSurface, nullptr );
        ASSERT_EQ( surface.sdlSurface->w, picture.width );
        ASSERT_EQ( surface.sdlSurface->h, picture.height );
        for ( int y = 0; y < picture.height; y++ ) {
            for ( int x = 0; x < picture.width; x++ ) {
                // ASSERT stops at the first wrong pixel instead of reporting up to 84 of them.
                ASSERT_TRUE( PixelAt( surface.sdlSurface, x, y ) == picture.At( x, y ) ) << x << "," << y;
            }
        }
        EXPECT_TRUE( surface.Convert( nullptr, 0 ) );
        // The loaded name does not survive a conversion.
        EXPECT_STREQ( surface.name.c_str(), "NONE" );
    }
}

TEST_F( SurfaceLoadTest, WhatNoDecoderTakesThrowsWithTheName ) {
    const char *const names[] = {
        "zip:pictures.pak,pictures/notes.txt",
        "zip:pictures.pak,pictures/empty.bmp",
        "zip:pictures.pak,pictures/missing.bmp",
        "missing.bmp",
        "zip:pictures.pak,%s%n%d.bmp",
    };
    for ( const char *name : names ) {
        SCOPED_TRACE( name );
        const int filesBefore = OpenFileCount();
        Surface surface;
        // Starts from a surface that holds a picture, so the checks below show that a failed Load
        // drops the old one.
        ASSERT_TRUE( surface.Create( 0, 8, 8, -1 ) );
        try {
            surface.Load( name );
            ADD_FAILURE() << "no Error thrown";
        } catch ( const Error &error ) {
            // The name must appear verbatim. The entry with %s%n%d would come out changed if it
            // were used as a format string.
            EXPECT_EQ( std::string( error.message ), std::string( "Cannot Load Bitmap: '" ) + name + "'" );
        }
        EXPECT_EQ( OpenFileCount(), filesBefore );
        EXPECT_EQ( surface.sdlSurface, nullptr );
        EXPECT_STREQ( surface.name.c_str(), name );
    }
}

// The decoders called straight on a Surface that holds a picture release it first, whether they
// produce a new one or not. An extra reference on the old surface shows whether it was released.
TEST_F( SurfaceLoadTest, DecodersReleaseTheSurfaceTheyReplace ) {
    const std::string bmp = EncodeBMP( picture );
    const std::string tga = EncodeTGA( picture );
    const std::string text = SampleText( 100 );
    // The data member is a reference, so the strings above must outlive the table.
    const struct {
        const char *name;
        bool ( Surface::*decode )( SDL_RWops * );
        const std::string &data;
        bool decodes;
    } cases[] = {
        { "BMP", &Surface::LoadBMP, bmp, true },
        { "TGA", &Surface::LoadTGA, tga, true },
        { "BMP refusing a TGA", &Surface::LoadBMP, tga, false },
        { "TGA refusing text", &Surface::LoadTGA, text, false },
    };
    for ( const auto &c : cases ) {
        SCOPED_TRACE( c.name );
        Surface surface;
        ASSERT_TRUE( surface.Create( 0, 8, 8, -1 ) );
        SDL_Surface *held = surface.sdlSurface;
        // SDL_FreeSurface only lowers the count while other references remain. With 2 here, one
        // release leaves 1 and the memory stays valid for the checks.
        held->refcount++;
        SDL_RWops *stream = SDL_RWFromConstMem( c.data.data(), static_cast<int>( c.data.size() ) );
        ASSERT_NE( stream, nullptr );
        EXPECT_EQ( ( surface.*c.decode )( stream ), c.decodes );
        // The decoder leaves the stream to its caller, whether it succeeded or not.
        SDL_RWclose( stream );
        EXPECT_EQ( held->refcount, 1 );
        // The old surface is still allocated, so a new one cannot have the same address.
        EXPECT_NE( surface.sdlSurface, held );
        EXPECT_EQ( surface.sdlSurface != nullptr, c.decodes );
        // Gives back the extra reference, which frees the old surface.
        SDL_FreeSurface( held );
    }
}
