// The pictures in data.pak, as SDL's BMP reader and ImageMagick see them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

struct Shade {
    double r, g, b;             // 0..255
    double Saturation() const {
        const double top = std::max( { r, g, b } );
        return top > 0.0 ? ( top - std::min( { r, g, b } ) ) / top : 0.0;
    }
    // The hue's sixth of the colour circle: 0 red, 1 yellow, 2 green, 3 cyan, 4 blue, 5 magenta.
    int Sextant() const {
        const double top = std::max( { r, g, b } );
        const double span = top - std::min( { r, g, b } );
        double hue = 0.0;
        if ( span <= 0.0 ) return 0;
        if ( top == r ) hue = std::fmod( ( g - b ) / span + 6.0, 6.0 );
        else if ( top == g ) hue = ( b - r ) / span + 2.0;
        else hue = ( r - g ) / span + 4.0;
        return static_cast<int>( hue + 0.5 ) % 6;
    }
};

Shade ShadeAt( SDL_Surface *surface, int x, int y ) {
    const Uint32 c = Rgb( surface, x, y );
    return Shade{ double( c >> 16 & 0xFF ), double( c >> 8 & 0xFF ), double( c & 0xFF ) };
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
        { "data/tuto.bmp", 256, 256 },  { "data/yoq.bmp", 256, 256 }, { "data/vorlant.bmp", 0, 256 },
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

// The logo enters at x 355 and slides left at 0.05 px/ms until it has passed the left edge
// (the module's tests hold the opening long enough for that): every 256-pixel window it
// passes on its way out must show some of the lettering, down to its last 96 columns. It is
// as tall as the feedback buffer and dark around its letters, so that its quarter-strength
// blend darkens what the zoom shrinks into grain everywhere, and the letters are the brightest
// there is.
TEST( Pictures, LogoStaysInViewWhileItSlides ) {
    SurfacePtr logo = LoadPicture( "data/vorlant.bmp" );
    ASSERT_NE( logo, nullptr );
    EXPECT_EQ( logo->h, 256 );
    const int lastOffset = logo->w - 96;
    ASSERT_GT( lastOffset, 0 );
    auto luma = [&]( int x, int y ) {
        const Uint32 c = Rgb( logo.get(), x, y );
        return 0.2126 * ( c >> 16 & 0xFF ) + 0.7152 * ( c >> 8 & 0xFF ) + 0.0722 * ( c & 0xFF );
    };
    std::vector<bool> lettered( logo->w, false );
    double groundSum = 0.0;
    int groundCount = 0;
    for ( int x = 0; x < logo->w; x++ ) {
        for ( int y = 0; y < logo->h; y++ ) {
            const bool bright = luma( x, y ) > 120.0;
            lettered[x] = lettered[x] || bright;
            if ( !bright ) {
                groundSum += luma( x, y );
                groundCount++;
            }
        }
    }
    for ( int offset = 0; offset <= lastOffset; offset++ ) {
        int shown = 0;
        for ( int x = offset; x < offset + 256 && x < logo->w; x++ ) {
            shown += lettered[x] ? 1 : 0;
        }
        ASSERT_GT( shown, 64 ) << "window from column " << offset;
    }
    ASSERT_GT( groundCount, 0 );
    EXPECT_LT( groundSum / groundCount, 30.0 );
    EXPECT_GT( groundCount, logo->w * logo->h * 3 / 4 );
}

// The marble scenes blend the marble faintly under a zoom that smears across the rays from the
// centre: its colours must be strong and of several hues, with light and deep stone.
TEST( Pictures, MarbleIsStoneOfSeveralStrongHues ) {
    SurfacePtr marble = LoadPicture( "data/marble.bmp" );
    ASSERT_NE( marble, nullptr );
    int sextants[6] = {};
    double saturation = 0.0, luma = 0.0, lumaSquares = 0.0;
    for ( int y = 0; y < 256; y++ ) {
        for ( int x = 0; x < 256; x++ ) {
            const Shade shade = ShadeAt( marble.get(), x, y );
            saturation += shade.Saturation();
            if ( shade.Saturation() > 0.3 ) sextants[shade.Sextant()]++;
            const double l = 0.2126 * shade.r + 0.7152 * shade.g + 0.0722 * shade.b;
            luma += l;
            lumaSquares += l * l;
        }
    }
    const double count = 256.0 * 256.0;
    EXPECT_GT( saturation / count, 0.35 );
    EXPECT_GT( std::sqrt( lumaSquares / count - ( luma / count ) * ( luma / count ) ), 45.0 );
    int hues = 0;
    for ( int pixels : sextants ) hues += pixels > count * 0.05 ? 1 : 0;
    EXPECT_GE( hues, 4 );
}

// The closing scenes' feedback magnifies about the zoom's centre (127, 127) and blends the eye
// at alpha 4, so they show the picture averaged along rays from there. Those averages over the
// iris must stay strongly coloured and within one cool family, blue to magenta, with both ends
// of it present: hues far apart would mix into olive and brown.
TEST( Pictures, EyeKeepsItsColoursAveragedAlongRaysFromTheCentre ) {
    SurfacePtr eye = LoadPicture( "data/tuto.bmp" );
    ASSERT_NE( eye, nullptr );
    const int rays = 360;
    int blue = 0, magenta = 0, olive = 0;
    double saturation = 0.0;
    for ( int ray = 0; ray < rays; ray++ ) {
        const double angle = ray * 2.0 * M_PI / rays;
        Shade sum{ 0, 0, 0 };
        const int steps = 60;
        for ( int step = 1; step <= steps; step++ ) {
            const int x = static_cast<int>( 127.5 + std::cos( angle ) * step );
            const int y = static_cast<int>( 127.5 + std::sin( angle ) * step );
            const Shade shade = ShadeAt( eye.get(), x, y );
            sum = Shade{ sum.r + shade.r / steps, sum.g + shade.g / steps, sum.b + shade.b / steps };
        }
        saturation += sum.Saturation() / rays;
        if ( sum.Saturation() > 0.3 ) {
            blue += sum.Sextant() == 4 || sum.Sextant() == 3 ? 1 : 0;
            magenta += sum.Sextant() == 5 ? 1 : 0;
            olive += sum.g > sum.b ? 1 : 0;      // orange, brown, olive and green all have more green than blue
        }
    }
    EXPECT_GT( saturation, 0.3 );
    EXPECT_GT( blue, rays / 10 );
    EXPECT_GT( magenta, rays / 10 );
    EXPECT_EQ( olive, 0 );
}

// The closing scroller runs at y 210 over the eye's feedback, which carries what lies under the
// eye down to those rows: the picture's foot must be dark, the rest of it as bright as before.
TEST( Pictures, EyeIsDarkUnderTheClosingScroller ) {
    SurfacePtr eye = LoadPicture( "data/tuto.bmp" );
    ASSERT_NE( eye, nullptr );
    double foot = 0.0, whole = 0.0;
    for ( int y = 0; y < 256; y++ ) {
        for ( int x = 0; x < 256; x++ ) {
            const Shade shade = ShadeAt( eye.get(), x, y );
            const double l = 0.2126 * shade.r + 0.7152 * shade.g + 0.0722 * shade.b;
            whole += l / ( 256.0 * 256.0 );
            foot += y >= 200 ? l / ( 56.0 * 256.0 ) : 0.0;
        }
    }
    EXPECT_LT( foot, 50.0 );
    EXPECT_GT( whole, 90.0 );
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
// by a near-black outline two pixels wide (diagonals counted as one) that is not the colour
// key, on pure black.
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
                for ( int dy = -2; dy <= 2; dy++ ) {
                    for ( int dx = -2; dx <= 2; dx++ ) {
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
