#include "capture/FrameScale.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

const int bytesPerPixel = 3;

}  // namespace

int WholeScaleToFit( int side, int width, int height ) {
    assert( side > 0 );
    return std::max( 1, std::min( width, height ) / side );
}

void ScaleIntoFrame( const std::vector<uint8_t> &picture, int side, int width, int height, std::vector<uint8_t> &frame ) {
    assert( picture.size() == static_cast<size_t>( side ) * side * bytesPerPixel );
    const int scale = WholeScaleToFit( side, width, height );
    const int scaledSide = side * scale;
    assert( scaledSide <= width && scaledSide <= height );
    const size_t rowBytes = static_cast<size_t>( width ) * bytesPerPixel;
    // Black everywhere first: the bars around the picture.
    frame.assign( rowBytes * height, 0 );
    const int left = ( width - scaledSide ) / 2;
    const int top = ( height - scaledSide ) / 2;
    for ( int y = 0; y < side; y++ ) {
        const uint8_t *in = picture.data() + static_cast<size_t>( y ) * side * bytesPerPixel;
        uint8_t *firstRow = frame.data() + ( static_cast<size_t>( top ) + static_cast<size_t>( y ) * scale ) * rowBytes +
                            static_cast<size_t>( left ) * bytesPerPixel;
        uint8_t *out = firstRow;
        for ( int x = 0; x < side; x++, in += bytesPerPixel ) {
            for ( int repeat = 0; repeat < scale; repeat++, out += bytesPerPixel ) {
                memcpy( out, in, bytesPerPixel );
            }
        }
        // The other rows of this picture row are copies of its first.
        for ( int repeat = 1; repeat < scale; repeat++ ) {
            memcpy( firstRow + repeat * rowBytes, firstRow, static_cast<size_t>( scaledSide ) * bytesPerPixel );
        }
    }
}
