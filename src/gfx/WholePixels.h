// A picture enlarged by whole pixels: each source pixel becomes a square block of the target,
// as a window or a screen larger than the drawing shows it.
#pragma once

#include <SDL.h>

// Where a picture of width x height pixels sits in a target: the largest whole scale that fits
// (at least 1) and the top-left corner that centres it (negative when even 1 does not fit).
struct WholePixelFit {
    int         scale;                  // target pixels per picture pixel
    int         x, y;                   // target pixels
};
WholePixelFit   FitWholePixels( int targetWidth, int targetHeight, int width, int height );

// Copies source into target at (x, y), each pixel a scale x scale block; what falls outside the
// target is cut off. Both surfaces have the same pixel format and are locked by the caller
// where they need it.
void            ScaleWholePixels( const SDL_Surface *source, SDL_Surface *target, int scale, int x, int y );
