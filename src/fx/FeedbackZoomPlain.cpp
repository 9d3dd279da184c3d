/*
 * Draws row by row, moving a fixed-point source position along each row and nudging it with a
 * jitter row picked once per row.
 */
#include "fx/FeedbackZoomPlain.h"

#include <cstdint>
#include <cstdlib>                              // rand

#include "fx/FeedbackZoom.h"

void FeedbackZoomPlain( SDL_Surface *dst, double zoom, double angle, SDL_Surface *src, float dx, float dy ) {
    const ZoomSteps steps = ZoomStepsFor( zoom, angle, dx, dy );
    const Uint32 *source = static_cast<const Uint32 *>( src->pixels );
    Uint32 *row = static_cast<Uint32 *>( dst->pixels );
    float u = steps.u;
    float v = steps.v;
    for ( int y = 0; y < 256; y++, row += 256 ) {
        int32_t U = static_cast<int32_t>( u * 256 );
        int32_t V = static_cast<int32_t>( v * 256 );
        u += steps.du;
        v += steps.dv;
        const int32_t *jitter = JitterTable[rand() % 32];
        for ( int x = 0; x < 256; x++ ) {
            const int32_t sx = ( U >> 8 ) + jitter[2 * x];
            const int32_t sy = ( V >> 8 ) + jitter[2 * x + 1];
            // The mask wraps the index within the 65536 source pixels: sx = -1 with sy = 0 gives
            // 65535, the last pixel, and sx = 256 reads column 0 of the next row.
            row[x] = source[( sy * 256 + sx ) & 0xFFFF];
            U += steps.su;
            V += steps.sv;
        }
    }
}
