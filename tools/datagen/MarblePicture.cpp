#include "Pictures.h"

#include <cmath>

#include "Noise.h"

namespace {

const int size = 256;
const double centre = 128.0;
// A dark stone with broad white veins. The scenes blend it faintly, tick after tick, over a
// feedback that zooms about the centre and turns a little: detail across the rays from the
// centre is smeared away, detail along them survives. So the veins run outwards from the
// middle, winding as marble veins do, and the light and dark lie in wide wedges.
const Colour stone = Rgb( 16, 20, 38 );             // the deep blue-grey of the slab
const Colour cloud = Rgb( 222, 222, 228 );          // pale grey-white stone between its dark wedges
const Colour darkVein = Rgb( 40, 46, 70 );          // dark veins through the pale stone
const Colour halo = Rgb( 150, 156, 172 );           // the pale halo of a vein
const Colour vein = Rgb( 248, 246, 238 );           // white veins
const Colour goldVein = Rgb( 236, 184, 84 );        // a few warm veins

// Near zero on a vein: bands around the centre, count of them in a turn, bent by fractal
// noise that changes slowly along the radius and a little turbulence for roughness.
double Veins( double angle, double radius, double count, double bend, const Noise &noise, double seed ) {
    const double along = std::log( radius + 12.0 ) * 0.9;
    const double flow = noise.Fractal( std::cos( angle ) * 1.6 + along + seed, std::sin( angle ) * 1.6 + along, 5 );
    const double rough = noise.Turbulence( std::cos( angle ) * 6.0 + seed, std::sin( angle ) * 6.0 + along * 3.0, 3 );
    return std::sin( angle * count + flow * bend + rough * 0.5 );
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
        // Wide wedges of pale stone and dark stone, soft at their edges.
        const double wedge = Veins( angle, radius, 2.0, 1.2, clouds, 5.0 );
        const double pale = std::clamp( wedge * 2.2 + 0.5, 0.0, 1.0 );
        Colour colour = Mix( stone, cloud, pale * pale * ( 3.0 - 2.0 * pale ) );
        // Main veins: broad lines, white with a pale halo on the dark stone, dark on the pale.
        const double band = std::fabs( Veins( angle, radius, 4.0, 4.0, veins, 0.0 ) );
        colour = Mix( colour, Mix( halo, darkVein, pale ), std::exp( -band * 2.0 ) * 0.6 );
        colour = Mix( colour, Mix( vein, darkVein, pale ), std::exp( -band * 5.0 ) );
        // Finer veins between them, and a few warm ones.
        const double branch = std::fabs( Veins( angle, radius, 7.0, 5.0, fine, 11.0 ) );
        colour = Mix( colour, vein, std::exp( -branch * 9.0 ) * 0.75 );
        const double thin = std::fabs( Veins( angle, radius, 5.0, 6.0, clouds, 23.0 ) );
        colour = Mix( colour, goldVein, std::exp( -thin * 14.0 ) * 0.75 );
        return colour;
    } );
    return picture;
}
