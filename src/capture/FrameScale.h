// The demo's square picture placed in a larger frame: scaled by whole pixels, nearest neighbour,
// to the largest whole multiple that fits, centred on black.
#pragma once

#include <cstdint>
#include <vector>

// The whole multiple of side that fits width x height; at least 1.
int     WholeScaleToFit( int side, int width, int height );
// picture: side x side pixels, 8-bit red, green, blue; frame becomes width x height of them.
void    ScaleIntoFrame( const std::vector<uint8_t> &picture, int side, int width, int height, std::vector<uint8_t> &frame );
