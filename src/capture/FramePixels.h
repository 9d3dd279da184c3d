// A surface's pixels as 8-bit red, green and blue, rows from the top: what every output takes.
#pragma once

#include <SDL.h>
#include <cstdint>
#include <vector>

// rgb becomes width * height * 3 bytes.
void    ReadRgb( SDL_Surface *surface, std::vector<uint8_t> &rgb );
