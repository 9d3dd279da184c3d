#include "Pictures.h"

#include <cmath>

#include "Noise.h"
#include "Shapes.h"

namespace {

const int size = 256;
const double eyeX = 128.0;
const double eyeY = 130.0;                  // a little below the zoom's centre (127, 127)
const double halfWidth = 106.0;
const double upperHeight = 60.0;            // from the eye's centre line to the upper lid
const double lowerHeight = 42.0;            // to the lower lid
const double irisRadius = 54.0;
const double pupilRadius = 13.0;

// Bright and strongly coloured all over: the closing scenes blend the picture so faintly that
// what they keep of it is a darker, smeared copy, and only a vivid picture stays vivid there.
// The skin is a saturated orange to red, so that where the smear mixes it with the iris the
// mixture still leans to a colour, not to brown.
const Colour skinLight = Rgb( 255, 172, 96 );
const Colour skinDark = Rgb( 228, 64, 52 );
const Colour crease = Rgb( 160, 96, 84 );
const Colour lidLine = Rgb( 52, 24, 28 );
const Colour lowerLid = Rgb( 196, 116, 106 );
const Colour sclera = Rgb( 252, 248, 242 );
const Colour scleraShade = Rgb( 206, 184, 190 );
// The iris in sectors of violet, blue and magenta around the pupil. The closing scenes'
// feedback magnifies about the centre, so what they show is the picture averaged along rays
// from it: colours set around the centre survive that as coloured rays, colours set in rings
// would mix into one. Neighbouring hues of one cool family: the feedback's jitter and its
// turning to and fro mix the sectors, and hues far apart (amber against green and blue) mix
// into olive and brown, while these mix into a deep violet that stays a colour, and is dark
// enough for the closing scroller's pale glyphs. A pale cyan ring around the pupil, which the
// magnification spreads furthest, lights the violet with cyan rays.
const Colour irisSectors[] = { Rgb( 150, 40, 255 ), Rgb( 30, 90, 255 ), Rgb( 235, 30, 190 ) };
const int irisSectorCount = 3;
const Colour irisCentre = Rgb( 120, 235, 255 );   // a pale cyan ring around the pupil
const Colour limbus = Rgb( 12, 24, 36 );
const Colour pupil = Rgb( 6, 6, 10 );
const Colour shine = Rgb( 255, 255, 255 );
const Colour brow = Rgb( 70, 40, 30 );
// Eye shadow between the lid and the brow, violet at the nose, blue, then teal at the temple.
const Colour shadowInner = Rgb( 150, 60, 200 );
const Colour shadowMiddle = Rgb( 40, 110, 240 );
const Colour shadowOuter = Rgb( 20, 190, 190 );
const double shadowHeight = 46.0;           // pixels above the lid where the shadow has faded
// Below the lower lid the cheek falls into a deep wine shadow. The closing scenes' feedback
// carries what lies under the eye outwards to the bottom rows, where their scroller runs: a
// dark cheek there gives the scroller a dark field.
const Colour cheekShadow = Rgb( 44, 6, 22 );
const double cheekShadowTop = 176.0;        // the row where it begins,
const double cheekShadowDepth = 40.0;       // and how many rows down it takes to deepen fully

// The radius and centre height of the circle through both corners and the lid's apex.
struct LidCircle {
    double radius;
    double centreY;
};
LidCircle Lid( double height, bool upper ) {
    const double radius = ( halfWidth * halfWidth + height * height ) / ( 2.0 * height );
    return LidCircle{ radius, upper ? eyeY - height + radius : eyeY + height - radius };
}

// Negative inside the almond between the two lids.
double Almond( double x, double y ) {
    const LidCircle upper = Lid( upperHeight, true );
    const LidCircle lower = Lid( lowerHeight, false );
    return shapes::Intersect( shapes::Circle( x, y, eyeX, upper.centreY, upper.radius ),
                              shapes::Circle( x, y, eyeX, lower.centreY, lower.radius ) );
}

// Distance to the upper lid's arc, between the corners.
double UpperLid( double x, double y, double raise ) {
    const LidCircle upper = Lid( upperHeight, true );
    return shapes::Arc( x, y, eyeX, upper.centreY - raise, upper.radius, -M_PI / 2 - 0.72, -M_PI / 2 + 0.72 );
}

double LowerLid( double x, double y ) {
    const LidCircle lower = Lid( lowerHeight, false );
    return shapes::Arc( x, y, eyeX, lower.centreY, lower.radius, M_PI / 2 - 0.62, M_PI / 2 + 0.62 );
}

Colour SkinAt( double x, double y ) {
    const double fall = std::clamp( shapes::Length( x - 120.0, y - 110.0 ) / 190.0, 0.0, 1.0 );
    return Mix( skinLight, skinDark, fall * fall );
}

// The eye shadow's colour across the lid and how strongly it covers the skin there.
Colour EyeShadowOver( const Colour &skin, double x, double y ) {
    const LidCircle upper = Lid( upperHeight, true );
    const double above = shapes::Circle( x, y, eyeX, upper.centreY, upper.radius );
    if ( above <= 0.0 ) {
        return skin;
    }
    const double across = std::clamp( ( x - eyeX + halfWidth ) / ( 2.0 * halfWidth ), 0.0, 1.0 );
    const Colour shade = across < 0.5 ? Mix( shadowInner, shadowMiddle, across * 2.0 )
                                      : Mix( shadowMiddle, shadowOuter, across * 2.0 - 1.0 );
    const double fade = std::clamp( 1.0 - above / shadowHeight, 0.0, 1.0 ) *
                        std::clamp( 1.0 - std::pow( std::fabs( x - eyeX ) / ( halfWidth + 14.0 ), 4.0 ), 0.0, 1.0 );
    return Mix( skin, shade, fade * fade * ( 3.0 - 2.0 * fade ) * 0.85 );
}

Colour ScleraAt( double x, double y ) {
    // Shadowed under the upper lid and towards the corners.
    const double underLid = std::clamp( 1.0 - UpperLid( x, y, 0.0 ) / 26.0, 0.0, 1.0 );
    const double corner = std::pow( std::fabs( x - eyeX ) / halfWidth, 3.0 );
    return Mix( sclera, scleraShade, std::clamp( underLid * 0.8 + corner * 0.7, 0.0, 1.0 ) );
}

Colour IrisAt( const Noise &fibres, double x, double y ) {
    const double r = shapes::Length( x - eyeX, y - eyeY ) / irisRadius;
    const double angle = std::atan2( y - eyeY, x - eyeX );
    const double sector = ( angle / ( 2.0 * M_PI ) + 0.5 ) * irisSectorCount;
    const int first = static_cast<int>( sector ) % irisSectorCount;
    const double blend = std::clamp( ( sector - std::floor( sector ) - 0.6 ) / 0.4, 0.0, 1.0 );
    Colour colour = Mix( irisSectors[first], irisSectors[( first + 1 ) % irisSectorCount],
                         blend * blend * ( 3.0 - 2.0 * blend ) );
    colour = Mix( irisCentre, colour, std::clamp( ( r - 0.26 ) / 0.1, 0.0, 1.0 ) );
    // Radial fibres, noise stretched along the radius: strong ones, so that the spokes show as
    // they turn under the zoom.
    const double streak = fibres.Fractal( ( angle + M_PI ) * 12.0, r * 2.0, 4 );
    colour = Scale( colour, 0.9 + streak * 1.4 );
    // A broad ring of dark and light spokes across the iris: the zoom leaves a turning ghost
    // of the picture under it, and the spokes are what shows that ghost turning.
    const double spokes = std::cos( angle * 36.0 ) * std::exp( -std::pow( ( r - 0.62 ) / 0.22, 2.0 ) );
    colour = Scale( colour, 1.0 + spokes * 0.6 );
    colour = Mix( colour, limbus, std::clamp( ( r - 0.92 ) / 0.08, 0.0, 1.0 ) * 0.8 );
    // The upper lid casts a shadow on the iris as on the white.
    const double underLid = std::clamp( 1.0 - UpperLid( x, y, 0.0 ) / 30.0, 0.0, 1.0 );
    return Scale( colour, 1.0 - underLid * 0.45 );
}

}  // namespace

Picture MakeEyePicture() {
    const Noise fibres( 211, 64 );
    const Noise pores( 223, 64 );
    Picture picture( size, size );
    const Box all = Whole( picture );
    picture.Shade( [&]( double x, double y ) {
        return EyeShadowOver( Scale( SkinAt( x, y ), 0.97 + pores.Fractal( x / 6.0, y / 6.0, 3 ) * 0.08 ), x, y );
    } );
    // The brow, and the crease of the upper lid above the eye.
    picture.Fill( all, [&]( double x, double y ) {
        const double arch = shapes::Arc( x, y, 122.0, 140.0, 128.0, -M_PI / 2 - 0.62, -M_PI / 2 + 0.7 );
        const double taper = 9.0 - std::fabs( x - 112.0 ) / 22.0;
        return arch < taper;
    }, brow );
    picture.Fill( all, [&]( double x, double y ) { return UpperLid( x, y, 20.0 ) < 2.2 && std::fabs( x - eyeX ) < 88.0; }, crease );
    // The eye itself: white, iris, pupil, all inside the lids.
    picture.Fill( all, [&]( double x, double y ) { return Almond( x, y ) < 0.0; }, ScleraAt );
    picture.Fill( all, [&]( double x, double y ) {
        return Almond( x, y ) < 0.0 && shapes::Circle( x, y, eyeX, eyeY, irisRadius ) < 0.0;
    }, [&]( double x, double y ) { return IrisAt( fibres, x, y ); } );
    picture.Fill( all, [&]( double x, double y ) {
        return Almond( x, y ) < 0.0 && shapes::Circle( x, y, eyeX, eyeY, pupilRadius ) < 0.0;
    }, pupil );
    picture.Fill( all, [&]( double x, double y ) { return shapes::Ellipse( x, y, 108.0, 112.0, 10.0, 8.0 ) < 0.0; }, shine );
    picture.Fill( all, [&]( double x, double y ) { return shapes::Circle( x, y, 147.0, 143.0, 3.5 ) < 0.0; }, shine );
    // Lid lines and lashes.
    picture.Fill( all, [&]( double x, double y ) { return LowerLid( x, y ) < 1.6; }, lowerLid );
    picture.Fill( all, [&]( double x, double y ) {
        const double thickness = 4.5 - std::pow( std::fabs( x - eyeX ) / halfWidth, 2.0 ) * 3.0;
        return UpperLid( x, y, 0.0 ) < thickness;
    }, lidLine );
    const LidCircle upper = Lid( upperHeight, true );
    for ( int lash = 0; lash < 17; lash++ ) {
        const double along = -0.62 + lash * ( 1.24 / 16.0 );           // radians from the top of the lid
        const double angle = -M_PI / 2 + along;
        const double rootX = eyeX + std::cos( angle ) * upper.radius;
        const double rootY = upper.centreY + std::sin( angle ) * upper.radius;
        const double length = 20.0 + 8.0 * std::cos( along * 2.0 );
        const double sweep = angle + along * 0.9;                      // leaning out towards the corners
        const double tipX = rootX + std::cos( sweep ) * length;
        const double tipY = rootY + std::sin( sweep ) * length;
        picture.Fill( all, [&]( double x, double y ) {
            const double dx = tipX - rootX;
            const double dy = tipY - rootY;
            const double t = std::clamp( ( ( x - rootX ) * dx + ( y - rootY ) * dy ) / ( dx * dx + dy * dy ), 0.0, 1.0 );
            return shapes::Segment( x, y, rootX, rootY, tipX, tipY ) < 2.0 * ( 1.0 - t ) + 0.4;
        }, lidLine );
    }
    // A vignette: the skin darkens towards the edges and the bottom, where the closing scroller
    // runs over this picture's feedback.
    for ( int y = 0; y < size; y++ ) {
        for ( int x = 0; x < size; x++ ) {
            const double d = shapes::Length( ( x + 0.5 - 128.0 ) / 150.0, ( y + 0.5 - 128.0 ) / 105.0 );
            const double t = std::clamp( ( d - 0.6 ) / 0.5, 0.0, 1.0 );
            picture.At( x, y ) = Scale( picture.At( x, y ), 1.0 - 0.3 * t * t * ( 3.0 - 2.0 * t ) );
            const double low = std::clamp( ( y + 0.5 - cheekShadowTop ) / cheekShadowDepth, 0.0, 1.0 );
            picture.At( x, y ) = Mix( picture.At( x, y ), cheekShadow, 0.85 * low * low * ( 3.0 - 2.0 * low ) );
        }
    }
    return picture;
}
