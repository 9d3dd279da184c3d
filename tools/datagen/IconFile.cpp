#include "IconFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/LittleEndian.h"

namespace {

const int iconDirectoryBytes = 6;
const int iconEntryBytes = 16;
const int bitmapHeaderBytes = 40;

struct Rgba {
    double r = 0.0, g = 0.0, b = 0.0;   // premultiplied by a, 0..1
    double a = 0.0;                     // 0 transparent .. 1 opaque
};

// A square image of premultiplied pixels, row-major from the top.
struct Square {
    int side = 0;
    std::vector<Rgba> pixels;
};

bool IsSeeThrough( const Colour &colour ) {
    return std::lround( colour.r * 255.0 ) == 0 && std::lround( colour.g * 255.0 ) == 0 &&
           std::lround( colour.b * 255.0 ) == 0;
}

// The smallest box holding every pixel that is not see-through black.
Box Subject( const Picture &picture ) {
    Box box = { picture.width, picture.height, 0, 0 };
    for ( int y = 0; y < picture.height; y++ ) {
        for ( int x = 0; x < picture.width; x++ ) {
            if ( !IsSeeThrough( picture.At( x, y ) ) ) {
                box = { std::min( box.left, x ), std::min( box.top, y ), std::max( box.right, x + 1 ),
                        std::max( box.bottom, y + 1 ) };
            }
        }
    }
    return box;
}

// The subject centred in a transparent square: its longer side rounded up to a power of two, so
// that the icon's sizes of powers of two are whole fractions or multiples of its pixels.
Square Framed( const Picture &picture ) {
    const Box box = Subject( picture );
    Square square;
    square.side = 1;
    while ( square.side < box.right - box.left || square.side < box.bottom - box.top ) {
        square.side *= 2;
    }
    square.pixels.resize( static_cast<size_t>( square.side * square.side ) );
    const int left = ( square.side - ( box.right - box.left ) ) / 2;
    const int top = ( square.side - ( box.bottom - box.top ) ) / 2;
    for ( int y = box.top; y < box.bottom; y++ ) {
        for ( int x = box.left; x < box.right; x++ ) {
            const Colour &colour = picture.At( x, y );
            if ( !IsSeeThrough( colour ) ) {
                square.pixels[static_cast<size_t>( ( top + y - box.top ) * square.side + left + x - box.left )] =
                    { colour.r, colour.g, colour.b, 1.0 };
            }
        }
    }
    return square;
}

// How much of the source pixel i's span [i, i + 1) falls in the target pixel's [from, to).
double Overlap( int i, double from, double to ) {
    return std::max( 0.0, std::min( to, i + 1.0 ) - std::max( from, double( i ) ) );
}

// Each target pixel the area-weighted mean of the source pixels it covers: a true average when
// shrinking, whole source pixels repeated when growing by a whole factor.
Square Resampled( const Square &source, int side ) {
    Square target;
    target.side = side;
    target.pixels.resize( static_cast<size_t>( side * side ) );
    const double step = double( source.side ) / side;
    for ( int ty = 0; ty < side; ty++ ) {
        const double top = ty * step;
        const double bottom = top + step;
        for ( int tx = 0; tx < side; tx++ ) {
            const double left = tx * step;
            const double right = left + step;
            Rgba sum;
            for ( int sy = static_cast<int>( top ); sy < std::min( source.side, static_cast<int>( std::ceil( bottom ) ) ); sy++ ) {
                const double wy = Overlap( sy, top, bottom );
                for ( int sx = static_cast<int>( left ); sx < std::min( source.side, static_cast<int>( std::ceil( right ) ) ); sx++ ) {
                    const double w = wy * Overlap( sx, left, right );
                    const Rgba &p = source.pixels[static_cast<size_t>( sy * source.side + sx )];
                    sum = { sum.r + p.r * w, sum.g + p.g * w, sum.b + p.b * w, sum.a + p.a * w };
                }
            }
            const double area = step * step;
            target.pixels[static_cast<size_t>( ty * side + tx )] = { sum.r / area, sum.g / area, sum.b / area, sum.a / area };
        }
    }
    return target;
}

int Byte( double component ) {
    return static_cast<int>( std::lround( std::clamp( component, 0.0, 1.0 ) * 255.0 ) );
}

// One image of the icon file: a bottom-up 32-bit BGRA bitmap (its header's height counts the
// mask too), then the 1-bit mask, set where the pixel is fully transparent, rows of 4 bytes' steps.
std::string EncodeImage( const Square &square ) {
    const int side = square.side;
    const int maskRowBytes = ( ( side + 31 ) / 32 ) * 4;
    std::string out;
    Put32( out, bitmapHeaderBytes );
    Put32( out, static_cast<uint32_t>( side ) );
    Put32( out, static_cast<uint32_t>( side * 2 ) );
    Put16( out, 1 );                                    // planes
    Put16( out, 32 );                                   // bits per pixel
    Put32( out, 0 );                                    // no compression
    Put32( out, static_cast<uint32_t>( side * side * 4 + maskRowBytes * side ) );
    for ( int i = 0; i < 4; i++ ) {
        Put32( out, 0 );                                // resolution and palette: none
    }
    for ( int y = side - 1; y >= 0; y-- ) {
        for ( int x = 0; x < side; x++ ) {
            const Rgba &p = square.pixels[static_cast<size_t>( y * side + x )];
            // Stored straight, not premultiplied.
            const double a = p.a > 0.0 ? p.a : 1.0;
            Put8( out, Byte( p.b / a ) );
            Put8( out, Byte( p.g / a ) );
            Put8( out, Byte( p.r / a ) );
            Put8( out, Byte( p.a ) );
        }
    }
    for ( int y = side - 1; y >= 0; y-- ) {
        std::string row( static_cast<size_t>( maskRowBytes ), '\0' );
        for ( int x = 0; x < side; x++ ) {
            if ( Byte( square.pixels[static_cast<size_t>( y * side + x )].a ) == 0 ) {
                row[static_cast<size_t>( x / 8 )] = static_cast<char>( row[static_cast<size_t>( x / 8 )] | ( 0x80 >> ( x % 8 ) ) );
            }
        }
        out += row;
    }
    return out;
}

}  // namespace

std::string EncodeIcon( const Picture &picture, const std::vector<int> &sizes ) {
    const Square framed = Framed( picture );
    std::vector<std::string> images;
    for ( int size : sizes ) {
        images.push_back( EncodeImage( Resampled( framed, size ) ) );
    }
    std::string out;
    Put16( out, 0 );                                    // reserved
    Put16( out, 1 );                                    // an icon, not a cursor
    Put16( out, static_cast<int>( sizes.size() ) );
    uint32_t offset = static_cast<uint32_t>( iconDirectoryBytes + iconEntryBytes * sizes.size() );
    for ( size_t i = 0; i < sizes.size(); i++ ) {
        // Width and height in one byte each: 0 means 256.
        Put8( out, sizes[i] & 0xFF );
        Put8( out, sizes[i] & 0xFF );
        Put8( out, 0 );                                 // no palette
        Put8( out, 0 );
        Put16( out, 1 );                                // planes
        Put16( out, 32 );                               // bits per pixel
        Put32( out, static_cast<uint32_t>( images[i].size() ) );
        Put32( out, offset );
        offset += static_cast<uint32_t>( images[i].size() );
    }
    for ( const std::string &image : images ) {
        out += image;
    }
    return out;
}
