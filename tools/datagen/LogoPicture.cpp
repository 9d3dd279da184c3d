#include "Pictures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Shapes.h"

namespace {

const char groupName[] = "VORLANT";
// As tall as the feedback buffer: blended at a quarter strength over the whole of it at every
// tick, the dark ground takes back a quarter of whatever the zoom has shrunk into grain, so
// the letters stand on a calm dark field instead of on noise.
// Condensed, tall letters: the opening slides the logo in from x 355 at 0.05 px/ms for
// 15.36 s, so the whole picture must be under about 400 pixels wide to have passed the left
// edge before the scene after it starts from what the feedback holds; and the name under 256
// by as much as it can, to be on the screen whole while it crosses (some 0.8 s at 213 pixels,
// from 9.9 s on).
const int logoHeight = 256;
const double letterHeight = 120.0;           // pixels from the top of a stroke to its foot
const double letterTop = 68.0;              // the letters in the middle rows
const double letterWidthScale = 0.45;       // the letters' widths (in letter heights) narrowed by this
const double stroke = 5.0;                   // half the width of a stroke
const double letterGap = 4.0;
const double margin = 4.0;
const double shadowOffset = 3.0;

// The chrome is pale and bright all over: the scene blends the picture at a quarter strength
// over a zoom that shrinks the frame before into grain, so what sets a letter apart from the
// gap beside it is its own light against the ground's. Lightly coloured, so that the light
// they bring carries some colour: a pale cyan sky above the horizon, pink to gold under it.
const Colour skyTop = Rgb( 255, 255, 255 );     // the rim and highlight: white,
const Colour skySky = Rgb( 215, 252, 255 );     // the sky's top: a pale cyan,
const Colour skyLow = Rgb( 100, 210, 255 );     // a light cyan just above the horizon,
const Colour groundHigh = Rgb( 255, 125, 215 ); // a hot pink ground under it
const Colour groundLow = Rgb( 255, 225, 100 );  // glowing gold at the foot
const Colour edge = Rgb( 20, 0, 40 );
const Colour shadow = Rgb( 40, 0, 70 );
// The ground: a violet so deep it is nearly black, a little warmer in a soft band behind the
// letters, with no detail of its own for the zoom to turn into grain. The darker it is, the
// darker the gaps between the letters stay under the grain of their shrunk copies.
const Colour groundDeep = Rgb( 2, 0, 10 );
const Colour groundGlow = Rgb( 12, 1, 28 );
const double glowHeight = 80.0;             // pixels from the letters' middle row to where the glow has gone

// A letter as centre lines; the strokes are these inflated by the stroke's half width.
struct Letter {
    char        name;
    double      width;                      // in letter heights
    // Distance to the centre lines at (x, y), the letter's box being w by h from (0, 0).
    double      ( *skeleton )( double x, double y, double w, double h );
};

double SkeletonV( double x, double y, double w, double h ) {
    return std::min( shapes::Segment( x, y, stroke, stroke, w / 2, h - stroke ),
                     shapes::Segment( x, y, w / 2, h - stroke, w - stroke, stroke ) );
}

// A ring stretched along the letter's longer side.
double SkeletonO( double x, double y, double w, double h ) {
    if ( w < h ) {
        return std::fabs( shapes::Segment( x, y, w / 2, w / 2, w / 2, h - w / 2 ) - ( w / 2 - stroke ) );
    }
    return std::fabs( shapes::Segment( x, y, h / 2, h / 2, w - h / 2, h / 2 ) - ( h / 2 - stroke ) );
}

double SkeletonR( double x, double y, double w, double h ) {
    const double top = stroke;
    const double middle = h * 0.56;
    const double bowl = ( middle - top ) / 2;
    const double bowlX = w - stroke - bowl;
    double d = shapes::Segment( x, y, stroke, top, stroke, h - stroke );
    d = std::min( d, shapes::Segment( x, y, stroke, top, bowlX, top ) );
    d = std::min( d, shapes::Segment( x, y, stroke, middle, bowlX, middle ) );
    d = std::min( d, shapes::Arc( x, y, bowlX, top + bowl, bowl, -M_PI / 2, M_PI / 2 ) );
    return std::min( d, shapes::Segment( x, y, w * 0.5, middle, w - stroke, h - stroke ) );
}

double SkeletonL( double x, double y, double w, double h ) {
    return std::min( shapes::Segment( x, y, stroke, stroke, stroke, h - stroke ),
                     shapes::Segment( x, y, stroke, h - stroke, w - stroke, h - stroke ) );
}

double SkeletonA( double x, double y, double w, double h ) {
    double d = shapes::Segment( x, y, stroke, h - stroke, w / 2, stroke );
    d = std::min( d, shapes::Segment( x, y, w / 2, stroke, w - stroke, h - stroke ) );
    return std::min( d, shapes::Segment( x, y, w * 0.3, h * 0.64, w * 0.7, h * 0.64 ) );
}

double SkeletonN( double x, double y, double w, double h ) {
    double d = shapes::Segment( x, y, stroke, h - stroke, stroke, stroke );
    d = std::min( d, shapes::Segment( x, y, stroke, stroke, w - stroke, h - stroke ) );
    return std::min( d, shapes::Segment( x, y, w - stroke, h - stroke, w - stroke, stroke ) );
}

double SkeletonT( double x, double y, double w, double h ) {
    return std::min( shapes::Segment( x, y, stroke, stroke, w - stroke, stroke ),
                     shapes::Segment( x, y, w / 2, stroke, w / 2, h - stroke ) );
}

const Letter letters[] = {
    { 'V', 0.52, SkeletonV }, { 'O', 0.50, SkeletonO }, { 'R', 0.47, SkeletonR }, { 'L', 0.38, SkeletonL },
    { 'A', 0.54, SkeletonA }, { 'N', 0.48, SkeletonN }, { 'T', 0.46, SkeletonT },
};

const Letter &FindLetter( char name ) {
    for ( const Letter &letter : letters ) {
        if ( letter.name == name ) {
            return letter;
        }
    }
    return letters[0];
}

struct Placed {
    const Letter *letter;
    double left;                            // pixels
};

// Distance to the nearest stroke edge of the whole name: negative inside a stroke.
double NameDistance( const std::vector<Placed> &name, double x, double y ) {
    double d = 1e9;
    for ( const Placed &placed : name ) {
        const double w = placed.letter->width * letterWidthScale * letterHeight;
        if ( x < placed.left - stroke * 2 || x > placed.left + w + stroke * 2 ) {
            continue;
        }
        d = std::min( d, placed.letter->skeleton( x - placed.left, y - letterTop, w, letterHeight ) - stroke );
    }
    return d;
}

// Chrome: the sky reflected above the horizon, the ground below it; the tube's roundness
// darkens the flanks, a highlight runs along the upper side and a bright rim follows the edge.
Colour ChromeAt( const std::vector<Placed> &name, double x, double y ) {
    const double t = std::clamp( ( y - letterTop ) / letterHeight, 0.0, 1.0 );
    const double horizon = 0.52;
    Colour colour = t < horizon ? Mix( skySky, skyLow, std::pow( t / horizon, 1.4 ) )
                                : Mix( groundHigh, groundLow, std::pow( ( t - horizon ) / ( 1.0 - horizon ), 0.8 ) );
    const double depth = std::clamp( -NameDistance( name, x, y ) / stroke, 0.0, 1.0 );   // 0 at the edge, 1 on the centre line
    const double gx = NameDistance( name, x + 0.5, y ) - NameDistance( name, x - 0.5, y );
    const double gy = NameDistance( name, x, y + 0.5 ) - NameDistance( name, x, y - 0.5 );
    const double facing = -( gx * -0.6 + gy * -0.8 );        // towards a light at the top left
    colour = Scale( colour, 0.92 + 0.2 * std::sqrt( depth ) + 0.15 * facing * ( 1.0 - depth ) );
    const double highlight = std::exp( -std::pow( ( depth - 0.55 ) * 5.0, 2.0 ) ) * std::max( 0.0, facing );
    const double rim = 0.5 * std::exp( -std::pow( depth / 0.15, 2.0 ) );   // a bright lip just inside the dark edge
    return Mix( colour, skyTop, std::clamp( highlight * 0.8 + rim, 0.0, 1.0 ) );
}

}  // namespace

// Before the name, broad trails of the chrome's colours streak in along its rows, brightening
// towards the first letter: they reach the screen two seconds before the name does, bright from
// their first column, so the opening's zoom has light and colour to spin from its first
// seconds, not grain alone. With them the picture is
// leadIn + the name wide, and still passes the left edge before the opening ends.
const double leadIn = 186.0;
struct Trail {
    double y;                   // its middle row
    double halfHeight;
    double from;                // where it starts, in the lead-in's pixels; it ends at the name
    const Colour *colour;
};
const Trail trails[] = {
    { 36.0, 11.0, 0.0, &skySky },     { 70.0, 13.0, 0.0, &skyLow },      { 97.0, 5.0, 30.0, &skyTop },
    { 124.0, 15.0, 0.0, &groundHigh }, { 156.0, 9.0, 10.0, &groundHigh }, { 186.0, 13.0, 0.0, &groundLow },
    { 218.0, 9.0, 20.0, &groundLow },
};

// The trails' light at (x, y) of the lead-in: a soft-edged streak that fades in from its start.
Colour TrailAt( const Colour &ground, double x, double y ) {
    Colour colour = ground;
    for ( const Trail &trail : trails ) {
        const double across = std::fabs( y - trail.y ) / trail.halfHeight;
        if ( across >= 1.0 || x < trail.from ) {
            continue;
        }
        const double along = 0.55 + 0.45 * ( x - trail.from ) / ( leadIn - trail.from );
        colour = Mix( colour, *trail.colour, along * ( 1.0 - across * across ) );
    }
    return colour;
}

Picture MakeLogoPicture() {
    std::vector<Placed> name;
    double pen = leadIn + margin;
    for ( size_t i = 0; i < std::strlen( groupName ); i++ ) {
        const Letter &letter = FindLetter( groupName[i] );
        name.push_back( { &letter, pen } );
        pen += letter.width * letterWidthScale * letterHeight + letterGap;
    }
    const int width = static_cast<int>( std::ceil( pen - letterGap + margin ) );
    Picture picture( width, logoHeight );
    const double middle = letterTop + letterHeight / 2;
    picture.Shade( [&]( double x, double y ) {
        const double t = std::clamp( std::fabs( y - middle ) / glowHeight, 0.0, 1.0 );
        const Colour ground = Mix( groundGlow, groundDeep, t * t * ( 3.0 - 2.0 * t ) );
        return x < leadIn ? TrailAt( ground, x, y ) : ground;
    } );
    const Box all = Whole( picture );
    picture.Fill( all, [&]( double x, double y ) { return NameDistance( name, x - shadowOffset, y - shadowOffset ) < 1.0; }, shadow );
    picture.Fill( all, [&]( double x, double y ) { return NameDistance( name, x, y ) < 2.0; }, edge );
    picture.Fill( all, [&]( double x, double y ) { return NameDistance( name, x, y ) < 0.0; },
                  [&]( double x, double y ) { return ChromeAt( name, x, y ); } );
    return picture;
}
