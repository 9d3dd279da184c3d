#include "gfx/WholePixels.h"

#include <cassert>
#include <cstring>

namespace {

// One source row, each pixel repeated scale times, into the target row from column firstX.
template <typename Pixel>
void ScaleRow( const Uint8 *sourceRow, Uint8 *targetRow, int sourceWidth, int scale, int firstX, int targetWidth ) {
    const Pixel *from = reinterpret_cast<const Pixel *>( sourceRow );
    Pixel *to = reinterpret_cast<Pixel *>( targetRow );
    for ( int sx = 0; sx < sourceWidth; sx++ ) {
        const Pixel value = from[sx];
        for ( int k = 0, tx = firstX + sx * scale; k < scale; k++, tx++ ) {
            if ( tx >= 0 && tx < targetWidth ) {
                to[tx] = value;
            }
        }
    }
}

// Three bytes a pixel has no integer type: each pixel is copied byte by byte.
void ScaleRow24( const Uint8 *sourceRow, Uint8 *targetRow, int sourceWidth, int scale, int firstX, int targetWidth ) {
    for ( int sx = 0; sx < sourceWidth; sx++ ) {
        for ( int k = 0, tx = firstX + sx * scale; k < scale; k++, tx++ ) {
            if ( tx >= 0 && tx < targetWidth ) {
                memcpy( targetRow + tx * 3, sourceRow + sx * 3, 3 );
            }
        }
    }
}

}  // namespace

int LargestWholeScale( int targetWidth, int targetHeight, int width, int height ) {
    assert( width > 0 && height > 0 );
    const int fitsWidth = targetWidth / width;
    const int fitsHeight = targetHeight / height;
    const int fits = fitsWidth < fitsHeight ? fitsWidth : fitsHeight;
    return fits > 1 ? fits : 1;
}

WholePixelFit FitWholePixels( int targetWidth, int targetHeight, int width, int height ) {
    const int scale = LargestWholeScale( targetWidth, targetHeight, width, height );
    return { scale, ( targetWidth - width * scale ) / 2, ( targetHeight - height * scale ) / 2 };
}

void ScaleWholePixels( const Uint8 *sourcePixels, const PixelRows &source, Uint8 *targetPixels, const PixelRows &target,
                       int scale, int x, int y ) {
    assert( source.bytesPerPixel == target.bytesPerPixel && scale >= 1 );
    // The columns the picture covers in the target, in bytes.
    const int bytes = source.bytesPerPixel;
    const int left = x > 0 ? x : 0;
    const int right = x + source.width * scale < target.width ? x + source.width * scale : target.width;
    const size_t spanBytes = right > left ? static_cast<size_t>( right - left ) * bytes : 0;
    for ( int sy = 0; sy < source.height; sy++ ) {
        const Uint8 *sourceRow = sourcePixels + static_cast<size_t>( sy ) * source.pitch;
        // The first target row of the block is drawn, the others are copies of it.
        const int firstY = y + sy * scale;
        int drawnY = -1;
        for ( int ty = firstY; ty < firstY + scale; ty++ ) {
            if ( ty < 0 || ty >= target.height ) {
                continue;
            }
            Uint8 *targetRow = targetPixels + static_cast<size_t>( ty ) * target.pitch;
            if ( drawnY >= 0 ) {
                memcpy( targetRow + left * bytes, targetPixels + static_cast<size_t>( drawnY ) * target.pitch + left * bytes,
                        spanBytes );
                continue;
            }
            switch ( bytes ) {
                case 1: ScaleRow<Uint8>( sourceRow, targetRow, source.width, scale, x, target.width ); break;
                case 2: ScaleRow<Uint16>( sourceRow, targetRow, source.width, scale, x, target.width ); break;
                case 3: ScaleRow24( sourceRow, targetRow, source.width, scale, x, target.width ); break;
                default: ScaleRow<Uint32>( sourceRow, targetRow, source.width, scale, x, target.width ); break;
            }
            drawnY = ty;
        }
    }
}

void ScaleWholePixels( const SDL_Surface *source, SDL_Surface *target, int scale, int x, int y ) {
    assert( source->format->BytesPerPixel == target->format->BytesPerPixel );
    const PixelRows sourceRows = { source->w, source->h, source->pitch, source->format->BytesPerPixel };
    const PixelRows targetRows = { target->w, target->h, target->pitch, target->format->BytesPerPixel };
    ScaleWholePixels( static_cast<const Uint8 *>( source->pixels ), sourceRows, static_cast<Uint8 *>( target->pixels ),
                      targetRows, scale, x, y );
}
