// A picture being painted: floating-point RGB pixels, shapes filled with antialiased edges,
// and its encoding as a 24-bit BMP file.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct Colour {
    double r = 0.0;             // 0..1 each
    double g = 0.0;
    double b = 0.0;
};

// From 0..255 components, as colours are usually written down.
Colour Rgb( int r, int g, int b );
// a at t = 0, b at t = 1.
Colour Mix( const Colour &a, const Colour &b, double t );
Colour Scale( const Colour &colour, double factor );

struct Box {
    int     left, top, right, bottom;   // pixels, right and bottom excluded
};

class Picture {
public:
                Picture( int width, int height, Colour fill = Colour() );

    Colour &    At( int x, int y ) { return pixels[y * width + x]; }
    const Colour &At( int x, int y ) const { return pixels[y * width + x]; }
    // Blends colour over the pixel by coverage 0..1.
    void        Blend( int x, int y, const Colour &colour, double coverage );
    // Fills where inside (x, y) holds, x and y in pixels with the pixel centres at +0.5,
    // 4x4 samples a pixel for smooth edges; colour is asked at each covered pixel's centre.
    void        Fill( const Box &bounds, const std::function<bool( double, double )> &inside,
                      const std::function<Colour( double, double )> &colour );
    void        Fill( const Box &bounds, const std::function<bool( double, double )> &inside, const Colour &colour );
    // Every pixel from a function of its centre.
    void        Shade( const std::function<Colour( double, double )> &colour );

    int         width;          // pixels
    int         height;         // pixels
    std::vector<Colour> pixels; // row-major from the top
};

// A bottom-up 24-bit BMP; components are clamped and rounded to 0..255.
std::string EncodeBmp( const Picture &picture );
// A box around the whole picture.
Box Whole( const Picture &picture );
