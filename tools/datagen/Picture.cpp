/*
 * Pixels stay floating-point colours, nominally 0 to 1, until EncodeBmp rounds them to bytes for a
 * 24-bit BMP. Shapes go through Fill, which estimates how much of each pixel they cover and passes
 * that to Blend as opacity; Shade overwrites every pixel instead. Blend mixes with what is already
 * there, so later fills lie on top of earlier ones.
 */
#include "Picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/LittleEndian.h"

namespace {

const int samplesPerAxis = 4;

// Scale and Mix don't clamp, so a component can leave 0 to 1 while painting; it is cut to the
// range only here, and 1.2 becomes 255.
int Byte( double component ) {
    return static_cast<int>( std::lround( std::clamp( component, 0.0, 1.0 ) * 255.0 ) );
}

}  // namespace

Colour Rgb( int r, int g, int b ) {
    return Colour{ r / 255.0, g / 255.0, b / 255.0 };
}

Colour Mix( const Colour &a, const Colour &b, double t ) {
    return Colour{ a.r + ( b.r - a.r ) * t, a.g + ( b.g - a.g ) * t, a.b + ( b.b - a.b ) * t };
}

Colour Scale( const Colour &colour, double factor ) {
    return Colour{ colour.r * factor, colour.g * factor, colour.b * factor };
}

Picture::Picture( int pictureWidth, int pictureHeight, Colour fill )
    : width( pictureWidth ), height( pictureHeight ), pixels( static_cast<size_t>( pictureWidth * pictureHeight ), fill ) {
}

// Pixels outside the picture are skipped before At is reached, and coverage above 1 counts as 1,
// so the mix can't overshoot the new colour.
void Picture::Blend( int x, int y, const Colour &colour, double coverage ) {
    if ( x < 0 || y < 0 || x >= width || y >= height || coverage <= 0.0 ) {
        return;
    }
    Colour &pixel = At( x, y );
    pixel = Mix( pixel, colour, std::min( coverage, 1.0 ) );
}

// Antialiases by testing a 4 by 4 grid of points in each pixel, at offsets 0.125, 0.375, 0.625 and
// 0.875: 8 hits of 16 blend at 0.5. The right and bottom bounds are exclusive.
void Picture::Fill( const Box &bounds, const std::function<bool( double, double )> &inside,
                    const std::function<Colour( double, double )> &colour ) {
    const int left = std::max( bounds.left, 0 );
    const int top = std::max( bounds.top, 0 );
    const int right = std::min( bounds.right, width );
    const int bottom = std::min( bounds.bottom, height );
    const double step = 1.0 / samplesPerAxis;
    for ( int y = top; y < bottom; y++ ) {
        for ( int x = left; x < right; x++ ) {
            int hits = 0;
            for ( int sy = 0; sy < samplesPerAxis; sy++ ) {
                for ( int sx = 0; sx < samplesPerAxis; sx++ ) {
                    hits += inside( x + ( sx + 0.5 ) * step, y + ( sy + 0.5 ) * step ) ? 1 : 0;
                }
            }
            if ( hits > 0 ) {
                // The colour is asked for once, at the pixel's centre, which on an edge may lie
                // just outside the shape.
                Blend( x, y, colour( x + 0.5, y + 0.5 ), hits / double( samplesPerAxis * samplesPerAxis ) );
            }
        }
    }
}

void Picture::Fill( const Box &bounds, const std::function<bool( double, double )> &inside, const Colour &colour ) {
    Fill( bounds, inside, [&]( double, double ) { return colour; } );
}

void Picture::Shade( const std::function<Colour( double, double )> &colour ) {
    for ( int y = 0; y < height; y++ ) {
        for ( int x = 0; x < width; x++ ) {
            At( x, y ) = colour( x + 0.5, y + 0.5 );
        }
    }
}

std::string EncodeBmp( const Picture &picture ) {
    // BMP rows take a multiple of four bytes: a width of 5 needs 15, rounded up to 16.
    const int rowBytes = ( picture.width * 3 + 3 ) & ~3;
    const uint32_t pixelBytes = static_cast<uint32_t>( rowBytes * picture.height );
    const uint32_t headersSize = 14 + 40;
    std::string out = "BM";
    Put32( out, headersSize + pixelBytes );
    Put32( out, 0 );                        // reserved
    Put32( out, headersSize );              // offset of the pixels
    Put32( out, 40 );                       // BITMAPINFOHEADER
    Put32( out, static_cast<uint32_t>( picture.width ) );
    Put32( out, static_cast<uint32_t>( picture.height ) );   // positive: rows from the bottom
    Put16( out, 1 );                        // planes
    Put16( out, 24 );                       // bits per pixel
    Put32( out, 0 );                        // BI_RGB
    Put32( out, pixelBytes );
    Put32( out, 2835 );                     // 72 dpi
    Put32( out, 2835 );
    Put32( out, 0 );                        // palette colours
    Put32( out, 0 );
    // The positive height in the header promises the bottom row first.
    for ( int y = picture.height - 1; y >= 0; y-- ) {
        const size_t start = out.size();
        for ( int x = 0; x < picture.width; x++ ) {
            const Colour &pixel = picture.At( x, y );
            // BMP stores blue, green, red.
            out.push_back( static_cast<char>( Byte( pixel.b ) ) );
            out.push_back( static_cast<char>( Byte( pixel.g ) ) );
            out.push_back( static_cast<char>( Byte( pixel.r ) ) );
        }
        // Pads the row with zeros up to rowBytes.
        out.resize( start + rowBytes, '\0' );
    }
    return out;
}

Box Whole( const Picture &picture ) {
    return Box{ 0, 0, picture.width, picture.height };
}
