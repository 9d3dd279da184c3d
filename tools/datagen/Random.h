// A small seeded random generator, so every generated file is the same on every build.
#pragma once

#include <cstdint>

class Random {
public:
    explicit    Random( uint32_t seed ) : state( StartOf( seed ) ) {}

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

    // The seed spread over the state's bits. xorshift32 stays at 0 once there, and one seed of
    // the 2^32 (4050964655) spreads to it: that one starts as seed 0 does.
    static uint32_t StartOf( uint32_t seed ) {
        const uint32_t spread = seed * 2654435761u + 1u;
        return spread != 0 ? spread : 1u;
    }

    uint32_t    state;      // never 0
};
