// The demo's pictures, each painted from its own recipe.
#pragma once

#include "ConsoleFont.h"
#include "Picture.h"

// 128x84: glyphs of codes 32-127 in 8x14 cells, 16 a row, in a warm gradient on black.
Picture MakeFontPicture( const ConsoleFont &font );
// The group's name in big shaded letters on black, long enough to slide past for 23 s.
Picture MakeLogoPicture();
// 64x64: a round emblem; black only around it, where the demo sees through.
Picture MakeEmblemPicture();
// 256x256: white and grey marble with dark veins.
Picture MakeMarblePicture();
// 256x256: one wide-open eye.
Picture MakeEyePicture();
// 256x256: a stylised face in flat, strong colours.
Picture MakePortraitPicture();
