// The demo's square picture placed in a larger frame: scaled by whole pixels, nearest neighbour,
// to the largest whole multiple that fits, centred on black (src/gfx/WholePixels.h).
#pragma once

#include <cstdint>
#include <vector>

// picture: side x side pixels, 8-bit red, green, blue; frame becomes width x height of them,
// each side at least side.
void    ScaleIntoFrame( const std::vector<uint8_t> &picture, int side, int width, int height, std::vector<uint8_t> &frame );
