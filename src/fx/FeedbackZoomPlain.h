// The plainest correct FeedbackZoom: one pass in destination order, everything per pixel.
// The reference the fast one is checked and measured against; the demo itself does not use it.
#pragma once

#include <SDL.h>

// Same contract and same output as FeedbackZoom, rand draws included.
void    FeedbackZoomPlain( SDL_Surface *dst, double zoom, double angle, SDL_Surface *src, float dx, float dy );
