#include "Pictures.h"

#include <cmath>

#include "Shapes.h"

namespace {

const int size = 64;
// The planet sits in the lower half: the picture's top 36 rows stay black (see-through), so
// a text line drawn across the display's rows 192-224 passes clear of it by a few rows.
const double centreX = 32.0;
const double centreY = 50.5;
const Colour rim = Rgb( 24, 18, 64 );               // dark outline, never pure black
const Colour planetLight = Rgb( 255, 214, 96 );
const Colour planetDark = Rgb( 220, 40, 110 );
const Colour ringNear = Rgb( 96, 240, 255 );
const Colour ringFar = Rgb( 40, 110, 220 );
const Colour moon = Rgb( 255, 255, 240 );

const double planetRadius = 12.5;
const double ringTilt = -0.2;                       // radians
const double ringRadiusX = 27.0;
const double ringRadiusY = 6.0;
const double ringWidth = 2.4;

// The ring as an ellipse turned by the tilt; distance to its centre line, in pixels.
double RingDistance( double x, double y ) {
    const double dx = x - centreX;
    const double dy = y - centreY;
    const double u = dx * std::cos( ringTilt ) + dy * std::sin( ringTilt );
    const double v = -dx * std::sin( ringTilt ) + dy * std::cos( ringTilt );
    return std::fabs( shapes::Ellipse( u, v, 0.0, 0.0, ringRadiusX, ringRadiusY ) );
}

// The ring's near half passes in front of the planet, its far half behind.
bool RingInFront( double x, double y ) {
    const double dx = x - centreX;
    const double dy = y - centreY;
    return -dx * std::sin( ringTilt ) + dy * std::cos( ringTilt ) > 0.0;
}

Colour PlanetShade( double x, double y ) {
    // Lit from the top left: a warm highlight turning to rose at the far edge.
    const double light = std::clamp( 1.0 - shapes::Length( x - centreX + 7.0, y - centreY + 8.0 ) / ( planetRadius * 1.9 ), 0.0, 1.0 );
    return Mix( planetDark, planetLight, light );
}

}  // namespace

Picture MakeEmblemPicture() {
    Picture picture( size, size );
    const Box all = Whole( picture );
    auto ringColour = [&]( double x, double ) {
        return Mix( ringFar, ringNear, std::clamp( ( x - 6.0 ) / 52.0, 0.0, 1.0 ) );
    };
    // The whole ring behind, the planet over it, then the near half of the ring again where
    // it crosses the planet.
    auto ringOutline = [&]( double x, double y ) { return RingDistance( x, y ) < ringWidth + 1.5; };
    auto ring = [&]( double x, double y ) { return RingDistance( x, y ) < ringWidth; };
    auto overPlanet = [&]( double x, double y ) {
        return RingInFront( x, y ) && shapes::Circle( x, y, centreX, centreY, planetRadius + 1.5 ) < 0.0;
    };
    picture.Fill( all, ringOutline, rim );
    picture.Fill( all, ring, ringColour );
    picture.Fill( all, [&]( double x, double y ) { return shapes::Circle( x, y, centreX, centreY, planetRadius + 1.5 ) < 0.0; }, rim );
    picture.Fill( all, [&]( double x, double y ) { return shapes::Circle( x, y, centreX, centreY, planetRadius ) < 0.0; }, PlanetShade );
    picture.Fill( all, [&]( double x, double y ) { return overPlanet( x, y ) && ringOutline( x, y ); }, rim );
    picture.Fill( all, [&]( double x, double y ) { return overPlanet( x, y ) && ring( x, y ); }, ringColour );
    // A small moon at the right, above the ring.
    picture.Fill( all, [&]( double x, double y ) { return shapes::Circle( x, y, 55.0, 43.0, 4.5 ) < 0.0; }, rim );
    picture.Fill( all, [&]( double x, double y ) { return shapes::Circle( x, y, 55.0, 43.0, 3.2 ) < 0.0; }, moon );
    return picture;
}
