#include "Pictures.h"

#include <cmath>

#include "Noise.h"

namespace {

const int size = 256;
// A dark stone with broad white veins: the scenes blend it faintly over a turning feedback,
// which blurs fine detail away, so its contrast lies in wide bands of light and dark.
const Colour stone = Rgb( 34, 38, 58 );             // the deep blue-grey of the slab
const Colour cloud = Rgb( 70, 76, 100 );            // lighter clouds in it
const Colour vein = Rgb( 246, 244, 236 );           // white veins with a pale halo
const Colour halo = Rgb( 150, 156, 172 );
const Colour goldVein = Rgb( 236, 184, 84 );        // a few warm veins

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
        colour = Mix( colour, halo, std::exp( -band * 1.2 ) * 0.9 );
        colour = Mix( colour, vein, std::exp( -band * 3.0 ) * 0.95 );
        // Finer veins branching the other way, and a few warm ones.
        const double branch = std::fabs( Bands( y, x, 0.035, -0.5, 10.0, fine, 1.0 / 56.0 ) );
        colour = Mix( colour, vein, std::exp( -branch * 12.0 ) * 0.7 );
        const double thin = std::fabs( Bands( x, y, 0.05, -1.3, 8.0, clouds, 1.0 / 40.0 ) );
        colour = Mix( colour, goldVein, std::exp( -thin * 16.0 ) * 0.7 );
        return colour;
    } );
    return picture;
}
