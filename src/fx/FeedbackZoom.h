// The jittered feedback rotozoom: a 256x256 picture redrawn from another one, rotated, zoomed
// and shifted about the source's centre, each pixel's source nudged by -1, 0 or +1 in x and y.
#pragma once

#include <SDL.h>
#include <cstdint>

// 32 rows of 256 (x, y) jitter pairs, each element -1, 0 or +1; zero until filled.
extern int32_t JitterTable[32][512];

// Where one call samples the source: row 0's start, the step from row to row and along a row.
struct ZoomSteps {
    float       u, v;                       // start of row 0, source pixels
    float       du, dv;                     // from one row's start to the next, source pixels
    int32_t     su, sv;                     // from one pixel to the next, 8.8 fixed point
};

// Fills JitterTable from rand; once, at start-up.
void    InitJitterTable();
// The set-up of one FeedbackZoom call; no drawing, no rand.
ZoomSteps ZoomStepsFor( double zoom, double angle, float dx, float dy );
// dst and src: distinct 256x256 32-bit surfaces with pitch 1024, same format, no locking needed.
// zoom: source pixels per destination pixel; angle: 1/256 turns; dx, dy: source pixels.
// Draws exactly 256 values from rand. Writes every destination pixel once, the values of
// FeedbackZoomPlain, but not always in row order: where a row runs mostly down the source's
// columns (steep angles) it goes down the picture in strips 8 to 32 columns wide, so that the
// source lines a strip reads stay in the cache.
void    FeedbackZoom( SDL_Surface *dst, double zoom, double angle, SDL_Surface *src, float dx, float dy );
