// Smooth seeded noise for textures: value noise, its fractal sum and turbulence.
#pragma once

#include <cstdint>
#include <vector>

class Noise {
public:
    // A lattice of period cells in each direction, so the noise tiles every period units.
                Noise( uint32_t seed, int period );

    // Smooth noise in [-1, 1] at (x, y), lattice units.
    double      Value( double x, double y ) const;
    // Octaves of noise, each twice the frequency and half the amplitude of the one before.
    double      Fractal( double x, double y, int octaves ) const;
    // The same with the absolute value of each octave: creases where the noise crosses zero.
    double      Turbulence( double x, double y, int octaves ) const;

    int         period;                 // lattice cells before the noise repeats
    std::vector<double> lattice;        // period x period values in [-1, 1]
};
