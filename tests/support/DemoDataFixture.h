// A data.pak the demo runs on: the module and the six pictures. Every picture is black except
// the small one, so that what the scenes draw stays black and the corner overlay stands out.
#pragma once

#include <string>
#include <vector>

#include "support/ArchiveFixture.h"
#include "support/PictureFixture.h"

const int smallPictureSize = 32;                        // px, both ways
const Rgb smallPictureColour = { 200, 100, 40 };

// Black on the left half (transparent under the colour key 0), the colour on the right half.
Rgb SmallPicturePixel( int x, int y );

// The members of data.pak, less the member named leftOut.
std::vector<TestMember> DemoDataMembers( const std::string &leftOut = "" );
