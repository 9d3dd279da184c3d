// A picture enlarged by whole pixels: each source pixel becomes a square block of the target,
// as a window, a screen or a video frame larger than the drawing shows it.
#pragma once

#include <SDL.h>

// The largest whole scale at which a picture of width x height pixels fits in the target; at
// least 1, also when even 1 does not fit.
int             LargestWholeScale( int targetWidth, int targetHeight, int width, int height );

// Where a picture of width x height pixels sits in a target: the largest whole scale that fits
// (at least 1) and the top-left corner that centres it (negative when even 1 does not fit).
struct WholePixelFit {
    int         scale;                  // target pixels per picture pixel
    int         x, y;                   // target pixels
};
WholePixelFit   FitWholePixels( int targetWidth, int targetHeight, int width, int height );

// The shape of rows of pixels in memory, as an SDL surface or a plain buffer holds them.
struct PixelRows {
    int         width, height;          // pixels
    int         pitch;                  // bytes from the start of one row to the next
    int         bytesPerPixel;          // 1 to 4
};

// Copies source into target at (x, y), each pixel a scale x scale block; what falls outside the
// target is cut off, and the rest of the target is left as it was. Both have the same number
// of bytes per pixel.
void            ScaleWholePixels( const Uint8 *sourcePixels, const PixelRows &source, Uint8 *targetPixels,
                                  const PixelRows &target, int scale, int x, int y );
// The same for two surfaces of the same pixel format, locked by the caller where they need it.
void            ScaleWholePixels( const SDL_Surface *source, SDL_Surface *target, int scale, int x, int y );
