// Signed distances to simple shapes, in pixels: negative inside, zero on the edge.
#pragma once

#include <algorithm>
#include <cmath>

namespace shapes {

inline double Length( double x, double y ) { return std::sqrt( x * x + y * y ); }

inline double Circle( double x, double y, double cx, double cy, double radius ) {
    return Length( x - cx, y - cy ) - radius;
}

// Close to the true distance near the edge (first order), which is all the painting needs.
inline double Ellipse( double x, double y, double cx, double cy, double rx, double ry ) {
    const double u = ( x - cx ) / rx;
    const double v = ( y - cy ) / ry;
    const double k = Length( u, v );
    if ( k < 1e-9 ) {
        return -std::min( rx, ry );
    }
    const double gradient = Length( u / rx, v / ry ) / k;
    return ( k - 1.0 ) / gradient;
}

// Distance to the segment from (ax, ay) to (bx, by).
inline double Segment( double x, double y, double ax, double ay, double bx, double by ) {
    const double px = x - ax;
    const double py = y - ay;
    const double dx = bx - ax;
    const double dy = by - ay;
    const double t = std::clamp( ( px * dx + py * dy ) / ( dx * dx + dy * dy ), 0.0, 1.0 );
    return Length( px - dx * t, py - dy * t );
}

inline double Capsule( double x, double y, double ax, double ay, double bx, double by, double radius ) {
    return Segment( x, y, ax, ay, bx, by ) - radius;
}

// A rectangle of half sizes hx, hy around (cx, cy) with corners rounded by radius.
inline double RoundBox( double x, double y, double cx, double cy, double hx, double hy, double radius ) {
    const double qx = std::fabs( x - cx ) - hx + radius;
    const double qy = std::fabs( y - cy ) - hy + radius;
    return Length( std::max( qx, 0.0 ), std::max( qy, 0.0 ) ) + std::min( std::max( qx, qy ), 0.0 ) - radius;
}

// Distance to the arc of the circle around (cx, cy) between two angles (radians, y down).
inline double Arc( double x, double y, double cx, double cy, double radius, double from, double to ) {
    double angle = std::atan2( y - cy, x - cx );
    while ( angle < from ) angle += 2.0 * M_PI;
    if ( angle <= to ) {
        return std::fabs( Length( x - cx, y - cy ) - radius );
    }
    return std::min( Length( x - cx - radius * std::cos( from ), y - cy - radius * std::sin( from ) ),
                     Length( x - cx - radius * std::cos( to ), y - cy - radius * std::sin( to ) ) );
}

inline double Union( double a, double b ) { return std::min( a, b ); }
inline double Intersect( double a, double b ) { return std::max( a, b ); }
inline double Subtract( double a, double b ) { return std::max( a, -b ); }

}  // namespace shapes
