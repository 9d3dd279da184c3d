// Text in the font picture's 8x14 glyph cells, 16 cells per row from code 32 on.
#pragma once

#include <SDL.h>

// One blit per character from font onto dst, the first glyph's top-left at (x, y), the pen
// moving 8 pixels per character. Codes outside 32 to 127 draw nothing but still move the pen.
void    DrawText( SDL_Surface *dst, int x, int y, const char *text, SDL_Surface *font );
