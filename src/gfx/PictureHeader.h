// Checks of a picture's header against the data that follows it. SDL's BMP reader and SDL_image's
// TGA reader make the whole surface the header asks for before they read a pixel, and the TGA
// reader accepts data that ends early; a header that claims more pixels than its stream can hold
// is refused before either is called.
#pragma once

#include <SDL.h>

// False when the stream, from its current position, is a BMP file whose pixels cannot fit in the
// rest of it, whose headers are cut short or unknown, whose width is negative, or whose
// compression the reader cannot decode. True otherwise, also for data that is no BMP file at all
// (the reader refuses that by its signature). The position is kept.
bool    BmpFitsStream( SDL_RWops *stream );
// The same for the TGA reader: false when the stream holds a TGA header of a type the reader
// takes whose pixels cannot fit in the rest of the stream.
bool    TgaFitsStream( SDL_RWops *stream );
