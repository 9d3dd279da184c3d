// The pictures in data.pak, as SDL's BMP reader and ImageMagick see them.
#include <gtest/gtest.h>

#include <algorithm>

#include <SDL.h>
#include <fstream>
#include <memory>
#include <vector>
#include <zlib.h>       // gzread for the console font the glyphs come from

#include "DataFiles.h"

namespace {

struct SurfaceFree {
    void operator()( SDL_Surface *surface ) const { SDL_FreeSurface( surface ); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

// A member decoded by SDL and converted to 32-bit XRGB, as the demo's Convert makes it.
SurfacePtr LoadPicture( const std::string &name ) {
    const std::string bytes = ReadMember( dataPakPath, name );
    SurfacePtr loaded( SDL_LoadBMP_RW( SDL_RWFromConstMem( bytes.data(), static_cast<int>( bytes.size() ) ), 1 ) );
    if ( loaded == nullptr ) {
        ADD_FAILURE() << name << ": " << SDL_GetError();
        return nullptr;
    }
    SurfacePtr format( SDL_CreateRGBSurface( SDL_SWSURFACE, 1, 1, 32, 0xFF0000, 0xFF00, 0xFF, 0 ) );
    return SurfacePtr( SDL_ConvertSurface( loaded.get(), format->format, SDL_SWSURFACE ) );
}

Uint32 Rgb( SDL_Surface *surface, int x, int y ) {
    return static_cast<Uint32 *>( surface->pixels )[y * surface->pitch / 4 + x] & 0xFFFFFF;
}

}  // namespace

TEST( Pictures, SizesAsSdlAndImageMagickReadThem ) {
    struct Case {
        const char *name;
        int width;                  // 0: any width
        int height;
    };
    const Case cases[] = {
        { "data/font.bmp", 128, 84 },   { "data/small.bmp", 64, 64 }, { "data/marble.bmp", 256, 256 },
        { "data/tuto.bmp", 256, 256 },  { "data/yoq.bmp", 256, 256 }, { "data/vorlant.bmp", 0, 96 },
    };
    const std::string folder = MakeTempDir( "pictures" );
    for ( const Case &c : cases ) {
        SCOPED_TRACE( c.name );
        const std::string bytes = ReadMember( dataPakPath, c.name );
        SurfacePtr loaded( SDL_LoadBMP_RW( SDL_RWFromConstMem( bytes.data(), static_cast<int>( bytes.size() ) ), 1 ) );
        ASSERT_NE( loaded, nullptr ) << SDL_GetError();
        EXPECT_GE( loaded->format->BitsPerPixel, 24 );
        EXPECT_EQ( loaded->h, c.height );
        if ( c.width != 0 ) {
            EXPECT_EQ( loaded->w, c.width );
        }
        const std::string path = folder + "/picture.bmp";
        std::ofstream( path, std::ios::binary ) << bytes;
        const ProcessResult identified = RunTool( IDENTIFY_PATH, { "-format", "%w %h %m", path } );
        EXPECT_EQ( identified.exitCode, 0 ) << identified.err;
        EXPECT_EQ( identified.err, "" );
        EXPECT_EQ( identified.out, std::to_string( loaded->w ) + " " + std::to_string( c.height ) + " BMP3" );   // Windows 3 BMP
    }
    RemoveTree( folder );
}

// The face is the source of the full-screen zoom: 256x256 in 32 bits, rows 1024 bytes apart.
TEST( Pictures, FaceMeetsTheZoomSourceNeedsAfterConversion ) {
    SurfacePtr face = LoadPicture( "data/yoq.bmp" );
    ASSERT_NE( face, nullptr );
    EXPECT_EQ( face->w, 256 );
    EXPECT_EQ( face->h, 256 );
    EXPECT_EQ( face->format->BitsPerPixel, 32 );
    EXPECT_EQ( face->pitch, 1024 );
}

// The logo enters at x 355 and slides left at 0.05 px/ms through three positions of 7.68 s:
// every 256-pixel window it passes must show some of the lettering.
TEST( Pictures, LogoStaysInViewWhileItSlides ) {
    SurfacePtr logo = LoadPicture( "data/vorlant.bmp" );
    ASSERT_NE( logo, nullptr );
    EXPECT_LE( logo->h, 100 );
    const int lastOffset = static_cast<int>( 0.05 * 3 * 7680 ) - 355;     // 797
    ASSERT_GT( logo->w, lastOffset + 64 );
    std::vector<bool> lettered( logo->w, false );
    for ( int x = 0; x < logo->w; x++ ) {
        for ( int y = 0; y < logo->h && !lettered[x]; y++ ) {
            lettered[x] = Rgb( logo.get(), x, y ) != Rgb( logo.get(), 0, 0 );
        }
    }
    for ( int offset = 0; offset <= lastOffset; offset++ ) {
        int shown = 0;
        for ( int x = offset; x < offset + 256 && x < logo->w; x++ ) {
            shown += lettered[x] ? 1 : 0;
        }
        ASSERT_GT( shown, 64 ) << "window from column " << offset;
    }
    // On a plain dark ground (the colour its feedback settles to), not on black: the picture is
    // blended, so black there would darken the band it covers.
    const Uint32 ground = Rgb( logo.get(), 0, 0 );
    EXPECT_NE( ground, 0u );
    EXPECT_LT( ( ground >> 16 & 0xFF ) + ( ground >> 8 & 0xFF ) + ( ground & 0xFF ), 3u * 128 );
}

// Black is the colour key: the emblem shows it only where the background shows through,
// in regions that touch the border or are large gaps in the shape, never as stray specks.
TEST( Pictures, EmblemIsBlackOnlyWhereSeeThrough ) {
    SurfacePtr emblem = LoadPicture( "data/small.bmp" );
    ASSERT_NE( emblem, nullptr );
    const int size = 64;
    auto black = [&]( int at ) { return Rgb( emblem.get(), at % size, at / size ) == 0; };
    std::vector<bool> seen( size * size, false );
    int shown = 0;
    int outside = 0;
    for ( int start = 0; start < size * size; start++ ) {
        if ( !black( start ) ) {
            shown++;
            continue;
        }
        if ( seen[start] ) {
            continue;
        }
        // Flood one black region, four-connected.
        int pixels = 0;
        bool touchesBorder = false;
        std::vector<int> pending = { start };
        seen[start] = true;
        while ( !pending.empty() ) {
            const int at = pending.back();
            pending.pop_back();
            pixels++;
            const int x = at % size;
            const int y = at / size;
            touchesBorder = touchesBorder || x == 0 || y == 0 || x == size - 1 || y == size - 1;
            const int next[] = { x > 0 ? at - 1 : -1, x < size - 1 ? at + 1 : -1, y > 0 ? at - size : -1,
                                 y < size - 1 ? at + size : -1 };
            for ( int n : next ) {
                if ( n >= 0 && !seen[n] && black( n ) ) {
                    seen[n] = true;
                    pending.push_back( n );
                }
            }
        }
        outside += touchesBorder ? pixels : 0;
        EXPECT_TRUE( touchesBorder || pixels >= 12 )
            << "a black speck of " << pixels << " pixels at " << start % size << "," << start / size;
    }
    EXPECT_GT( shown, size * size / 4 );
    EXPECT_GT( outside, size * 4 );
    // The top 33 rows are see-through: a text line over the display's rows 192-224 passes clear.
    for ( int at = 0; at < 33 * size; at++ ) {
        ASSERT_TRUE( black( at ) ) << "shown at " << at % size << "," << at / size;
    }
}

// Each 8x14 cell holds its character's glyph from the console font, in bright colour, ringed
// by a near-black outline that is not the colour key, on pure black.
TEST( FontPicture, CellsHoldTheConsoleFontGlyphs ) {
    SurfacePtr picture = LoadPicture( "data/font.bmp" );
    ASSERT_NE( picture, nullptr );
    // The font's own bitmaps: PSF 1, 14 bytes a glyph after a 4-byte header, ASCII at its codes.
    std::string psf( 1 << 16, '\0' );
    gzFile file = gzopen( CONSOLE_FONT_PATH, "rb" );
    ASSERT_NE( file, nullptr );
    psf.resize( static_cast<size_t>( gzread( file, psf.data(), static_cast<unsigned>( psf.size() ) ) ) );
    gzclose( file );
    ASSERT_EQ( psf.substr( 0, 2 ), "\x36\x04" );
    ASSERT_EQ( psf[3], 14 );
    auto glyphBit = [&]( int code, int x, int y ) { return ( psf[4 + code * 14 + y] & ( 0x80 >> x ) ) != 0; };

    for ( int code = 32; code < 127; code++ ) {
        SCOPED_TRACE( code );
        const int left = ( code - 32 ) % 16 * 8;
        const int top = ( code - 32 ) / 16 * 14;
        int lit = 0;
        for ( int y = 0; y < 14; y++ ) {
            for ( int x = 0; x < 8; x++ ) {
                const Uint32 colour = Rgb( picture.get(), left + x, top + y );
                const bool set = std::max( { colour >> 16 & 0xFF, colour >> 8 & 0xFF, colour & 0xFF } ) > 60;
                ASSERT_EQ( set, glyphBit( code, x, y ) ) << "pixel " << x << "," << y;
                bool nearGlyph = false;
                for ( int dy = -1; dy <= 1; dy++ ) {
                    for ( int dx = -1; dx <= 1; dx++ ) {
                        const int nx = x + dx;
                        const int ny = y + dy;
                        nearGlyph = nearGlyph || ( nx >= 0 && ny >= 0 && nx < 8 && ny < 14 && glyphBit( code, nx, ny ) );
                    }
                }
                EXPECT_EQ( colour != 0, nearGlyph ) << "outline at " << x << "," << y;
                lit += set ? 1 : 0;
            }
        }
        EXPECT_EQ( lit > 0, code != 32 );
    }
    // "A" is in the cell at (8, 28); its top and its foot differ in colour (a vertical gradient).
    Uint32 topColour = 0;
    Uint32 footColour = 0;
    for ( int y = 0; y < 14; y++ ) {
        for ( int x = 0; x < 8; x++ ) {
            const Uint32 colour = Rgb( picture.get(), 8 + x, 28 + y );
            const bool bright = std::max( { colour >> 16 & 0xFF, colour >> 8 & 0xFF, colour & 0xFF } ) > 60;
            if ( bright && topColour == 0 ) topColour = colour;
            if ( bright ) footColour = colour;
        }
    }
    EXPECT_NE( topColour, 0u );
    EXPECT_NE( topColour, footColour );
}
