#include "Pictures.h"

#include <cmath>

#include "Shapes.h"

namespace {

const int size = 256;
const double ink = 3.0;                     // outline width around every shape

// The sunburst's two rays close in lightness, told apart by their hue: the spinning scenes
// tile the picture small and turn it fast, and rays far apart in lightness flash as they pass.
const Colour rayWarm = Rgb( 248, 132, 56 );
const Colour rayHot = Rgb( 236, 78, 140 );
// The ink is a deep violet rather than black, and the hair's shade a middle blue, for the
// same reason: thin lines of the darkest ink blink in and out at a quarter of their size.
const Colour outline = Rgb( 44, 20, 72 );
const Colour jacket = Rgb( 70, 40, 180 );
const Colour jacketShade = Rgb( 44, 22, 120 );
const Colour shirt = Rgb( 250, 240, 90 );
const Colour skin = Rgb( 252, 196, 150 );
const Colour skinShade = Rgb( 222, 150, 112 );
const Colour blush = Rgb( 250, 120, 130 );
const Colour hair = Rgb( 30, 200, 240 );
const Colour hairShade = Rgb( 24, 128, 222 );
const Colour hairShine = Rgb( 200, 250, 255 );
const Colour lensTop = Rgb( 30, 16, 60 );
const Colour lensFoot = Rgb( 220, 60, 170 );
const Colour glint = Rgb( 255, 255, 255 );
const Colour mouthInside = Rgb( 110, 14, 40 );
const Colour teeth = Rgb( 255, 255, 250 );
const Colour tongue = Rgb( 240, 90, 110 );

const double faceX = 128.0;
const double faceY = 132.0;

// A shape drawn the comic way: the ink outline first, then its colour inside it.
template <typename Distance, typename Paint>
void Inked( Picture &picture, Distance distance, Paint paint ) {
    const Box all = Whole( picture );
    picture.Fill( all, [&]( double x, double y ) { return distance( x, y ) < ink; }, outline );
    picture.Fill( all, [&]( double x, double y ) { return distance( x, y ) < 0.0; }, paint );
}

double Face( double x, double y ) {
    // Wider at the cheeks than at the chin.
    const double squeeze = y > faceY ? 1.0 - ( y - faceY ) / 260.0 : 1.0;
    return shapes::Ellipse( faceX + ( x - faceX ) / squeeze, y, faceX, faceY, 64.0, 80.0 );
}

// The quiff: a swept mass of hair with three points falling to the left.
double Hair( double x, double y ) {
    double d = shapes::Ellipse( x, y, 130.0, 70.0, 76.0, 40.0 );
    d = shapes::Union( d, shapes::Capsule( x, y, 190.0, 60.0, 70.0, 22.0, 22.0 ) );
    d = shapes::Union( d, shapes::Capsule( x, y, 160.0, 40.0, 40.0, 40.0, 14.0 ) );
    d = shapes::Union( d, shapes::Capsule( x, y, 120.0, 50.0, 36.0, 78.0, 12.0 ) );
    d = shapes::Union( d, shapes::Capsule( x, y, 196.0, 70.0, 204.0, 120.0, 10.0 ) );
    // Cut away where the forehead shows.
    return shapes::Subtract( d, shapes::Ellipse( x, y, 142.0, 122.0, 58.0, 30.0 ) );
}

double Lens( double x, double y, double cx ) {
    return shapes::RoundBox( x, y, cx, 124.0, 25.0, 15.0, 9.0 );
}

double Mouth( double x, double y ) {
    return shapes::Intersect( shapes::Ellipse( x, y, 130.0, 172.0, 30.0, 20.0 ), 172.0 - y );
}

}  // namespace

Picture MakePortraitPicture() {
    Picture picture( size, size );
    // A sunburst behind the head.
    picture.Shade( [&]( double x, double y ) {
        const double angle = std::atan2( y - 120.0, x - 128.0 );
        const bool warm = std::fmod( angle / ( 2.0 * M_PI ) * 18.0 + 18.0, 2.0 ) < 1.0;
        const double fall = std::clamp( shapes::Length( x - 128.0, y - 120.0 ) / 200.0, 0.0, 1.0 );
        return Scale( warm ? rayWarm : rayHot, 1.0 - fall * 0.5 );
    } );
    // Shoulders in a jacket, the collar of a yellow shirt.
    Inked( picture, [&]( double x, double y ) { return shapes::Ellipse( x, y, 128.0, 300.0, 126.0, 96.0 ); },
           [&]( double x, double ) { return x > 150.0 ? jacketShade : jacket; } );
    Inked( picture, [&]( double x, double y ) {
        return shapes::Intersect( shapes::Ellipse( x, y, 128.0, 250.0, 40.0, 60.0 ), 206.0 - y );
    }, shirt );
    Inked( picture, [&]( double x, double y ) { return shapes::RoundBox( x, y, 128.0, 200.0, 20.0, 32.0, 6.0 ); },
           skinShade );
    // Ears, then the face with its shaded side.
    Inked( picture, [&]( double x, double y ) { return shapes::Ellipse( x, y, 66.0, 138.0, 13.0, 20.0 ); }, skin );
    Inked( picture, [&]( double x, double y ) { return shapes::Ellipse( x, y, 190.0, 138.0, 13.0, 20.0 ); }, skinShade );
    Inked( picture, Face, [&]( double x, double y ) {
        return shapes::Ellipse( x, y, 112.0, 124.0, 66.0, 86.0 ) < 0.0 ? skin : skinShade;
    } );
    const Box all = Whole( picture );
    picture.Fill( all, [&]( double x, double y ) { return shapes::Circle( x, y, 88.0, 158.0, 11.0 ) < 0.0; },
                  Mix( skin, blush, 0.55 ) );
    picture.Fill( all, [&]( double x, double y ) { return shapes::Circle( x, y, 170.0, 158.0, 10.0 ) < 0.0; },
                  Mix( skinShade, blush, 0.45 ) );
    // Nose: a shadow on one side and a nostril.
    picture.Fill( all, [&]( double x, double y ) { return shapes::Capsule( x, y, 136.0, 132.0, 142.0, 152.0, 3.0 ) < 0.0; }, skinShade );
    picture.Fill( all, [&]( double x, double y ) { return shapes::Ellipse( x, y, 132.0, 154.0, 9.0, 4.0 ) < 0.0; }, skinShade );
    // A wide grin: dark mouth, a row of teeth, a tongue.
    Inked( picture, Mouth, [&]( double x, double y ) {
        if ( y < 180.0 ) return teeth;
        return shapes::Ellipse( x, y, 132.0, 194.0, 16.0, 9.0 ) < 0.0 ? tongue : mouthInside;
    } );
    picture.Fill( all, [&]( double x, double y ) { return Mouth( x, y ) < 0.0 && std::fabs( y - 180.0 ) < 1.2; }, outline );
    // Hair over the forehead.
    Inked( picture, Hair, [&]( double x, double y ) {
        // Strands sweep in arcs around a point low on the left; the lower ones lie in shade.
        const double sweep = shapes::Length( x - 10.0, y - 230.0 );
        const double strand = std::fmod( sweep, 22.0 );
        if ( strand > 17.0 && strand < 19.5 && sweep < 205.0 ) return hairShine;
        return sweep < 172.0 || strand < 6.0 ? hairShade : hair;
    } );
    // Sunglasses: two lenses on a bridge, with a sky-like gradient and glints.
    Inked( picture, [&]( double x, double y ) {
        double d = shapes::Union( Lens( x, y, 100.0 ), Lens( x, y, 160.0 ) );
        d = shapes::Union( d, shapes::Capsule( x, y, 120.0, 118.0, 140.0, 118.0, 3.0 ) );
        d = shapes::Union( d, shapes::Capsule( x, y, 60.0, 118.0, 76.0, 120.0, 3.0 ) );
        return shapes::Union( d, shapes::Capsule( x, y, 184.0, 120.0, 196.0, 118.0, 3.0 ) );
    }, [&]( double x, double y ) {
        const bool onLens = Lens( x, y, 100.0 ) < 0.0 || Lens( x, y, 160.0 ) < 0.0;
        if ( !onLens ) return outline;
        const double t = std::clamp( ( y - 109.0 ) / 30.0, 0.0, 1.0 );
        const double streak = std::fmod( x - y * 0.9 + 400.0, 60.0 );
        if ( streak < 5.0 || ( streak > 9.0 && streak < 11.0 ) ) return Mix( glint, lensFoot, t * 0.4 );
        return Mix( lensTop, lensFoot, t * t );
    } );
    return picture;
}
