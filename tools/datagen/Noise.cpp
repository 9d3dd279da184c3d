/*
 * Value noise on a square lattice of seeded random numbers. Value blends the four lattice points
 * around a position, and Fractal and Turbulence sum it at doubling frequencies. The lattice is
 * filled once in the constructor, so equal seeds and periods give equal textures.
 */
#include "Noise.h"

#include <cmath>

#include "Random.h"

namespace {

// Slope and curvature are zero at 0 and 1, so neighbouring cells join without a visible crease.
double Smooth( double t ) {
    return t * t * t * ( t * ( t * 6.0 - 15.0 ) + 10.0 );
}

}  // namespace

Noise::Noise( uint32_t seed, int latticePeriod ) : period( latticePeriod ), lattice( static_cast<size_t>( latticePeriod * latticePeriod ) ) {
    Random random( seed );
    for ( double &value : lattice ) {
        value = random.Signed();
    }
}

double Noise::Value( double x, double y ) const {
    const double fx = std::floor( x );
    const double fy = std::floor( y );
    const double tx = Smooth( x - fx );
    const double ty = Smooth( y - fy );
    auto cell = [this]( long cx, long cy ) {
        // The remainder of a negative number is negative in C++, hence the second step: with
        // period 64, -1 gives -1, then 63.
        const long px = ( ( cx % period ) + period ) % period;
        const long py = ( ( cy % period ) + period ) % period;
        return lattice[py * period + px];
    };
    const long ix = static_cast<long>( fx );
    const long iy = static_cast<long>( fy );
    const double top = cell( ix, iy ) + ( cell( ix + 1, iy ) - cell( ix, iy ) ) * tx;
    const double bottom = cell( ix, iy + 1 ) + ( cell( ix + 1, iy + 1 ) - cell( ix, iy + 1 ) ) * tx;
    return top + ( bottom - top ) * ty;
}

double Noise::Fractal( double x, double y, int octaves ) const {
    double sum = 0.0;
    // Amplitudes 0.5, 0.25, 0.125 and so on add up to less than 1, so the sum keeps within the
    // range of Value.
    double amplitude = 0.5;
    for ( int octave = 0; octave < octaves; octave++ ) {
        sum += Value( x, y ) * amplitude;
        x *= 2.0;
        y *= 2.0;
        amplitude *= 0.5;
    }
    return sum;
}

double Noise::Turbulence( double x, double y, int octaves ) const {
    double sum = 0.0;
    double amplitude = 0.5;
    for ( int octave = 0; octave < octaves; octave++ ) {
        sum += std::fabs( Value( x, y ) ) * amplitude;
        x *= 2.0;
        y *= 2.0;
        amplitude *= 0.5;
    }
    return sum;
}
