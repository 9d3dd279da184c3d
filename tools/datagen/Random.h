// A small seeded random generator, so every generated file is the same on every build.
#pragma once

#include <cstdint>

class Random {
public:
    explicit    Random( uint32_t seed ) : state( seed * 2654435761u + 1u ) {}

    // The next 32 random bits (xorshift32).
    uint32_t    Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Uniform in [0, 1).
    double      Unit() { return ( Next() >> 8 ) * ( 1.0 / 16777216.0 ); }
    // Uniform in [-1, 1).
    double      Signed() { return Unit() * 2.0 - 1.0; }

    uint32_t    state;      // never 0
};
