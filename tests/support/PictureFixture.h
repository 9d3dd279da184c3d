// Small pictures made in memory and encoded as the demo's decoders read them: BMP and TGA files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==( const Rgb &other ) const { return r == other.r && g == other.g && b == other.b; }
};

struct Picture {
    int              width = 0;
    int              height = 0;
    std::vector<Rgb> pixels;            // rows from the top, left to right

    Rgb  At( int x, int y ) const { return pixels[static_cast<size_t>( y * width + x )]; }
};

// Every pixel's colour from its position.
Picture MakePicture( int width, int height, Rgb ( *colour )( int x, int y ) );

std::string EncodeBMP( const Picture &picture );   // uncompressed, 24 bits, rows from the bottom
std::string EncodeTGA( const Picture &picture );   // uncompressed true colour, 24 bits, rows from the top
