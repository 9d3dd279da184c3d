// Picture headers checked against the data after them before a decoder makes the picture's surface.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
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
    const char *name;
    Format format;
    std::string bytes;
    bool fits;
};

void PrintTo( const HeaderCase &c, std::ostream *out ) {
    *out << c.name;
}

const HeaderCase headerCases[] = {
    { "WholeBmp", Format::Bmp, bmp, true },
    { "BmpWithoutTheLastRowsPadding", Format::Bmp, Cut( bmp, 1 ), true },
    { "BmpShortOfAPixel", Format::Bmp, Cut( bmp, 2 ), false },
    { "Bmp30000x30000In64Bytes", Format::Bmp, ClaimedBMP( { 30000, 30000, 24, 0, std::string( 64, '\0' ) } ), false },
    { "Bmp30000x30000FromTheTop", Format::Bmp, ClaimedBMP( { 30000, -30000, 24, 0, std::string( 64, '\0' ) } ), false },
    { "BmpOfTheLargestHeightAt1Bit", Format::Bmp, ClaimedBMP( { 1, 0x7FFFFFFF, 1, 0, std::string( 64, '\0' ) } ), false },
    { "BmpOfTheLargestWidthAt32Bits", Format::Bmp, ClaimedBMP( { 0x7FFFFFFF, 1, 32, 0, std::string( 64, '\0' ) } ), false },
    { "Rle8BmpThatSpellsOutItsPixels", Format::Bmp, ClaimedBMP( { 255, 10, 8, 1, Runs( 10 ) } ), true },
    { "Rle8Bmp8000x8000ThatEndsAtOnce", Format::Bmp, ClaimedBMP( { 8000, 8000, 8, 1, Runs( 0 ) } ), false },
    { "Rle4Bmp8000x8000In200Bytes", Format::Bmp, ClaimedBMP( { 8000, 8000, 4, 2, Runs( 100 ) } ), false },
    { "JpegInsideABmpHeader", Format::Bmp, ClaimedBMP( { 16, 16, 24, 4, std::string( 1024, '\0' ) } ), false },
    { "NoBmpAtAll", Format::Bmp, "GIF89a and more bytes than a header", true },
    { "BmpSignatureAlone", Format::Bmp, "BM", false },
    { "BmpHeadersCutShort", Format::Bmp, bmp.substr( 0, 40 ), false },
    { "BmpHeaderOfAnUnknownSize", Format::Bmp, bmp.substr( 0, 14 ) + std::string( "\x20\0\0\0", 4 ) + bmp.substr( 18 ), false },
    { "BmpOfNegativeWidth", Format::Bmp, ClaimedBMP( { -16, 16, 24, 0, std::string( 1024, '\0' ) } ), false },
    { "OneByte", Format::Bmp, "B", true },
    { "WholeTga", Format::Tga, tga, true },
    { "TgaShortOfAByte", Format::Tga, Cut( tga, 1 ), false },
    { "Tga65535x65535In64Bytes", Format::Tga, ClaimedTGA( { 65535, 65535, 32, 2, std::string( 64, '\0' ) } ), false },
    { "RleTgaWithAPacketForEvery128Pixels", Format::Tga, ClaimedTGA( { 128, 3, 24, 10, Packets( 3 ) } ), true },
    { "RleTgaAPacketShort", Format::Tga, ClaimedTGA( { 128, 3, 24, 10, Packets( 2 ) } ), false },
    { "TgaOfATypeTheReaderDoesNotTake", Format::Tga, ClaimedTGA( { 65535, 65535, 32, 32, "" } ), true },
    { "TgaHeaderCutShort", Format::Tga, tga.substr( 0, 10 ), true },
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
    EXPECT_EQ( fits, check.fits );
    EXPECT_EQ( SDL_RWtell( stream ), static_cast<int>( before.size() ) );
    SDL_RWclose( stream );
}

INSTANTIATE_TEST_SUITE_P( Table, PictureHeader, testing::ValuesIn( headerCases ),
    []( const testing::TestParamInfo<HeaderCase> &info ) { return info.param.name; } );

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
