#include "Pictures.h"

#include <cmath>

#include "Noise.h"

namespace {

const int size = 256;
const Colour stone = Rgb( 236, 232, 224 );          // the white of the marble
const Colour cloud = Rgb( 178, 180, 188 );          // soft grey clouds in it
const Colour vein = Rgb( 46, 52, 72 );              // dark blue-grey veins
const Colour goldVein = Rgb( 196, 150, 70 );        // a few fine warm veins

// Bands along a slanted direction, bent by fractal noise (and a little turbulence for
// roughness): near zero on a vein.
double Bands( double x, double y, double frequency, double slant, double bend, const Noise &noise, double noiseScale ) {
    const double flow = noise.Fractal( x * noiseScale, y * noiseScale, 6 );
    const double rough = noise.Turbulence( x * noiseScale * 4.0 + 17.0, y * noiseScale * 4.0, 4 );
    return std::sin( ( x + y * slant ) * frequency + flow * bend + rough * 0.8 );
}

}  // namespace

Picture MakeMarblePicture() {
    const Noise veins( 101, 64 );
    const Noise clouds( 103, 64 );
    const Noise fine( 107, 64 );
    Picture picture( size, size );
    picture.Shade( [&]( double x, double y ) {
        Colour colour = Mix( stone, cloud, std::clamp( clouds.Fractal( x / 90.0, y / 90.0, 5 ) * 0.8 + 0.25, 0.0, 1.0 ) );
        // Main veins: dark lines with a soft grey halo, winding across the slab.
        const double band = std::fabs( Bands( x, y, 0.02, 0.8, 9.0, veins, 1.0 / 80.0 ) );
        colour = Mix( colour, cloud, std::exp( -band * 5.0 ) * 0.7 );
        colour = Mix( colour, vein, std::exp( -band * 14.0 ) * 0.95 );
        // Finer veins branching the other way, and a few warm ones.
        const double branch = std::fabs( Bands( y, x, 0.035, -0.5, 10.0, fine, 1.0 / 56.0 ) );
        colour = Mix( colour, vein, std::exp( -branch * 30.0 ) * 0.6 );
        const double thin = std::fabs( Bands( x, y, 0.05, -1.3, 8.0, clouds, 1.0 / 40.0 ) );
        colour = Mix( colour, goldVein, std::exp( -thin * 40.0 ) * 0.5 );
        return colour;
    } );
    return picture;
}
