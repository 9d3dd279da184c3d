// Text in the font picture's 8x14 glyph cells, 16 cells per row from code 32 on.
#pragma once

#include <SDL.h>

// One blit per character from font onto dst, the first glyph's top-left at (x, y).
void    DrawText( SDL_Surface *dst, int x, int y, const char *text, SDL_Surface *font );
