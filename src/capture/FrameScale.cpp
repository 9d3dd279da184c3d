#include "capture/FrameScale.h"

#include <cassert>

#include "gfx/WholePixels.h"

namespace {

const int bytesPerPixel = 3;

}  // namespace

void ScaleIntoFrame( const std::vector<uint8_t> &picture, int side, int width, int height, std::vector<uint8_t> &frame ) {
    assert( picture.size() == static_cast<size_t>( side ) * side * bytesPerPixel );
    assert( side <= width && side <= height );
    const PixelRows pictureRows = { side, side, side * bytesPerPixel, bytesPerPixel };
    const PixelRows frameRows = { width, height, width * bytesPerPixel, bytesPerPixel };
    // Black everywhere first: the bars around the picture.
    frame.assign( static_cast<size_t>( frameRows.pitch ) * height, 0 );
    const WholePixelFit fit = FitWholePixels( width, height, side, side );
    ScaleWholePixels( picture.data(), pictureRows, frame.data(), frameRows, fit.scale, fit.x, fit.y );
}
