// The Windows program's icon, drawn from a picture of the demo's own: the picture's see-through
// black around its subject left transparent, the subject centred in a square and that square
// resampled to each size an icon file holds.
#pragma once

#include <string>
#include <vector>

#include "Picture.h"

// The sizes Windows asks for: the small icon, the large one, Explorer's views, 256 for the tiles.
const std::vector<int> iconSizes = { 16, 24, 32, 48, 64, 256 };

// An .ico file of picture's non-black part, one 32-bit image with alpha for each size (pixels).
std::string EncodeIcon( const Picture &picture, const std::vector<int> &sizes );
