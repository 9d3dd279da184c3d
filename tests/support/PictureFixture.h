// Small pictures made in memory and encoded as the demo's decoders read them: BMP and TGA files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==( const Rgb &other ) const { return r == other.r && g == other.g && b == other.b; }
};

struct TestPicture {
    int              width = 0;
    int              height = 0;
    std::vector<Rgb> pixels;            // rows from the top, left to right

    Rgb  At( int x, int y ) const { return pixels[static_cast<size_t>( y * width + x )]; }
};

// Every pixel's colour from its position.
TestPicture MakePicture( int width, int height, Rgb ( *colour )( int x, int y ) );

std::string EncodeBMP( const TestPicture &picture );   // uncompressed, 24 bits, rows from the bottom
std::string EncodeTGA( const TestPicture &picture );   // uncompressed true colour, 24 bits, rows from the top

// A picture header that claims a size, followed by whatever data the test gives it: the pictures
// a decoder has to refuse, or to take although the data is short.
struct PictureClaim {
    int         width = 0;              // px; a negative BMP height stores the rows from the top
    int         height = 0;
    int         bitsPerPixel = 24;
    int         compression = 0;        // BMP: 0 none, 1 RLE8, 2 RLE4, ...; TGA: the image type
    std::string data;                   // the bytes after the headers (and a BMP's palette)
};

std::string ClaimedBMP( const PictureClaim &claim );       // palette of zeros up to 8 bits per pixel
std::string ClaimedTGA( const PictureClaim &claim );
