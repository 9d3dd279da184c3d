#include "Pictures.h"

#include <algorithm>
#include <cmath>

#include "Noise.h"

namespace {

const int size = 256;
const double centre = 128.0;
// Coloured stone with broad white veins. The scenes blend it faintly, tick after tick, over a
// feedback that zooms about the centre and turns a little: detail across the rays from the
// centre is smeared away, detail along them survives. So the veins run outwards from the
// middle, winding as marble veins do, and the stones lie in wide wedges, each a hue of its
// own, deep and light ones taking turns, so that colour survives the smear.
const Colour stones[] = {
    Rgb( 28, 58, 168 ),         // lapis blue
    Rgb( 236, 150, 44 ),        // amber
    Rgb( 18, 118, 96 ),         // malachite green
    Rgb( 232, 96, 140 ),        // rose
    Rgb( 76, 34, 150 ),         // amethyst
    Rgb( 70, 190, 210 ),        // turquoise
};
const int stoneCount = 6;
const Colour darkVein = Rgb( 14, 10, 40 );          // dark veins through the light stones
const Colour halo = Rgb( 196, 176, 220 );           // the pale halo of a vein
const Colour vein = Rgb( 252, 246, 226 );           // white veins
const Colour goldVein = Rgb( 255, 204, 70 );        // a few warm veins

// Near zero on a vein: bands around the centre, count of them in a turn, bent by fractal
// noise that changes slowly along the radius and a little turbulence for roughness.
double Veins( double angle, double radius, double count, double bend, const Noise &noise, double seed ) {
    const double along = std::log( radius + 12.0 ) * 0.9;
    const double flow = noise.Fractal( std::cos( angle ) * 1.6 + along + seed, std::sin( angle ) * 1.6 + along, 5 );
    const double rough = noise.Turbulence( std::cos( angle ) * 6.0 + seed, std::sin( angle ) * 6.0 + along * 3.0, 3 );
    return std::sin( angle * count + flow * bend + rough * 0.5 );
}

// The stone at an angle, its wedges' edges bent by the noise: a blend of the two nearest.
Colour StoneAt( double angle, double radius, const Noise &noise ) {
    const double along = std::log( radius + 12.0 ) * 0.9;
    const double bend = noise.Fractal( std::cos( angle ) * 1.3 + along, std::sin( angle ) * 1.3 + along + 7.0, 4 ) * 1.4;
    double t = ( angle / ( 2.0 * M_PI ) + 0.5 ) * stoneCount + bend;
    t = std::fmod( std::fmod( t, stoneCount ) + stoneCount, stoneCount );
    const int first = static_cast<int>( t ) % stoneCount;
    const double f = t - std::floor( t );
    const double edge = std::clamp( ( f - 0.7 ) / 0.3, 0.0, 1.0 );
    return Mix( stones[first], stones[( first + 1 ) % stoneCount], edge * edge * ( 3.0 - 2.0 * edge ) );
}

}  // namespace

Picture MakeMarblePicture() {
    const Noise veins( 101, 64 );
    const Noise clouds( 103, 64 );
    const Noise fine( 107, 64 );
    Picture picture( size, size );
    picture.Shade( [&]( double x, double y ) {
        const double angle = std::atan2( y - centre, x - centre );
        const double radius = std::hypot( x - centre, y - centre );
        // The stone's hue by wedge; lighter and deeper by a slower wave of its own, with a
        // sharp turn between the two. Lighter and deeper are the same hue brightened or
        // darkened, not mixed with white or black, so the swirl keeps both its colour and
        // its light and dark.
        const double wedge = Veins( angle, radius, 2.0, 1.2, clouds, 5.0 );
        const double light = std::clamp( wedge * 4.0 + 0.5, 0.0, 1.0 );
        const Colour stone = StoneAt( angle, radius, clouds );
        Colour colour = Mix( Scale( stone, 0.16 ), Scale( stone, 1.6 ), light );
        // Main veins: broad lines, white with a pale halo on the deep stone, dark on the light.
        const double band = std::fabs( Veins( angle, radius, 4.0, 4.0, veins, 0.0 ) );
        colour = Mix( colour, Mix( halo, darkVein, light ), std::exp( -band * 3.0 ) * 0.5 );
        colour = Mix( colour, Mix( vein, darkVein, light ), std::exp( -band * 7.0 ) );
        // Finer veins between them, and warm ones.
        const double branch = std::fabs( Veins( angle, radius, 7.0, 5.0, fine, 11.0 ) );
        colour = Mix( colour, vein, std::exp( -branch * 12.0 ) * 0.6 );
        const double thin = std::fabs( Veins( angle, radius, 5.0, 6.0, clouds, 23.0 ) );
        colour = Mix( colour, goldVein, std::exp( -thin * 12.0 ) * 0.85 );
        return colour;
    } );
    return picture;
}
