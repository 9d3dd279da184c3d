// Picture headers checked against the data after them before a decoder makes the picture's surface.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "diag/Error.h"
#include "gfx/PictureHeader.h"
#include "gfx/Surface.h"
#include "support/PictureFixture.h"
#include "support/Process.h"

namespace {

Rgb Grey( int x, int y ) {
    return { static_cast<uint8_t>( x * 9 ), static_cast<uint8_t>( y * 9 ), 128 };
}

const TestPicture picture = MakePicture( 13, 5, Grey );     // rows of 39 bytes, padded to 40
const std::string bmp = EncodeBMP( picture );
const std::string tga = EncodeTGA( picture );

std::string Cut( const std::string &bytes, size_t less ) {
    return bytes.substr( 0, bytes.size() - less );
}

// RLE8 codes: a run of 255 pixels of colour 0, as many times as asked, then the end of the bitmap.
std::string Runs( int count ) {
    std::string codes;
    for ( int i = 0; i < count; i++ ) {
        codes += std::string( "\xFF\x00", 2 );
    }
    return codes + std::string( "\x00\x01", 2 );
}

// TGA packets: a run of 128 pixels of one 24-bit colour, as many times as asked.
std::string Packets( int count ) {
    std::string packets;
    for ( int i = 0; i < count; i++ ) {
        packets += std::string( "\xFF\x10\x20\x30", 4 );
    }
    return packets;
}

enum class Format { Bmp, Tga };

struct HeaderCase {
    const char *what;
    Format format;
    std::string bytes;
    bool fits;
};

const HeaderCase headerCases[] = {
    { "whole BMP", Format::Bmp, bmp, true },
    { "BMP without the last row's padding", Format::Bmp, Cut( bmp, 1 ), true },
    { "BMP short of a pixel", Format::Bmp, Cut( bmp, 2 ), false },
    { "BMP of 30000x30000 in 64 bytes", Format::Bmp, ClaimedBMP( { 30000, 30000, 24, 0, std::string( 64, '\0' ) } ), false },
    { "BMP of 30000x30000 from the top", Format::Bmp, ClaimedBMP( { 30000, -30000, 24, 0, std::string( 64, '\0' ) } ), false },
    { "BMP of 1x2^31-1 at 1 bit", Format::Bmp, ClaimedBMP( { 1, 0x7FFFFFFF, 1, 0, std::string( 64, '\0' ) } ), false },
    { "BMP of 2^31-1x1 at 32 bits", Format::Bmp, ClaimedBMP( { 0x7FFFFFFF, 1, 32, 0, std::string( 64, '\0' ) } ), false },
    { "RLE8 BMP that spells out its pixels", Format::Bmp, ClaimedBMP( { 255, 10, 8, 1, Runs( 10 ) } ), true },
    { "RLE8 BMP of 8000x8000 that ends at once", Format::Bmp, ClaimedBMP( { 8000, 8000, 8, 1, Runs( 0 ) } ), false },
    { "RLE4 BMP of 8000x8000 in 200 bytes", Format::Bmp, ClaimedBMP( { 8000, 8000, 4, 2, Runs( 100 ) } ), false },
    { "JPEG inside a BMP header", Format::Bmp, ClaimedBMP( { 16, 16, 24, 4, std::string( 1024, '\0' ) } ), false },
    { "no BMP at all", Format::Bmp, "GIF89a and more bytes than a header", true },
    { "BMP signature alone", Format::Bmp, "BM", false },
    { "BMP headers cut short", Format::Bmp, bmp.substr( 0, 40 ), false },
    { "BMP header of an unknown size", Format::Bmp, bmp.substr( 0, 14 ) + std::string( "\x20\0\0\0", 4 ) + bmp.substr( 18 ), false },
    { "BMP of negative width", Format::Bmp, ClaimedBMP( { -16, 16, 24, 0, std::string( 1024, '\0' ) } ), false },
    { "one byte", Format::Bmp, "B", true },
    { "whole TGA", Format::Tga, tga, true },
    { "TGA short of a byte", Format::Tga, Cut( tga, 1 ), false },
    { "TGA of 65535x65535 in 64 bytes", Format::Tga, ClaimedTGA( { 65535, 65535, 32, 2, std::string( 64, '\0' ) } ), false },
    { "RLE TGA with a packet for every 128 pixels", Format::Tga, ClaimedTGA( { 128, 3, 24, 10, Packets( 3 ) } ), true },
    { "RLE TGA a packet short", Format::Tga, ClaimedTGA( { 128, 3, 24, 10, Packets( 2 ) } ), false },
    { "TGA of a type the reader does not take", Format::Tga, ClaimedTGA( { 65535, 65535, 32, 32, "" } ), true },
    { "TGA header cut short", Format::Tga, tga.substr( 0, 10 ), true },
};

class PictureHeader : public testing::TestWithParam<HeaderCase> {};

}  // namespace

// Each header is read where the stream stands, after some bytes of something else, and the
// stream is left there.
TEST_P( PictureHeader, RefusesWhatTheDataCannotHold ) {
    const HeaderCase &check = GetParam();
    const std::string before = "leading bytes";
    std::string bytes = before + check.bytes;
    SDL_RWops *stream = SDL_RWFromMem( &bytes[0], static_cast<int>( bytes.size() ) );
    ASSERT_NE( stream, nullptr );
    SDL_RWseek( stream, static_cast<int>( before.size() ), RW_SEEK_SET );
    const bool fits = check.format == Format::Bmp ? BmpFitsStream( stream ) : TgaFitsStream( stream );
    EXPECT_EQ( fits, check.fits ) << check.what;
    EXPECT_EQ( SDL_RWtell( stream ), static_cast<int>( before.size() ) );
    SDL_RWclose( stream );
}

INSTANTIATE_TEST_SUITE_P( Table, PictureHeader, testing::ValuesIn( headerCases ),
    []( const testing::TestParamInfo<HeaderCase> &info ) { return "Case" + std::to_string( info.index ); } );

// Without the check, the TGA reader keeps a 256 MB picture of nothing, and SDL's BMP reader asks
// for the 2.7 GB its header claims before it finds the data missing. The peak of mapped memory
// shows an allocation even when its pages are never touched; the smaller claim goes first.
TEST( PictureHeaderLoad, AnAbsurdHeaderIsRefusedBeforeItsSurfaceIsMade ) {
    const std::string folder = MakeTempDir( "header" );
    const std::string claims[] = {
        ClaimedTGA( { 8000, 8000, 32, 2, std::string( 64, '\0' ) } ),
        ClaimedBMP( { 30000, 30000, 24, 0, std::string( 64, '\0' ) } ),
    };
    for ( const std::string &claim : claims ) {
        const std::string path = folder + "/absurd.bmp";
        std::ofstream( path, std::ios::binary ) << claim;
        const long long peakBefore = PeakMappedKb();
        Surface surface;
        EXPECT_THROW( surface.Load( path.c_str() ), Error );
        EXPECT_EQ( surface.sdlSurface, nullptr );
        EXPECT_LT( PeakMappedKb() - peakBefore, 100 * 1024 );
    }
    RemoveTree( folder );
}
