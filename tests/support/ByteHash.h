// A 64-bit FNV-1a hash of bytes: a large output compared with a reference in a few characters.
#pragma once

#include <cstddef>
#include <cstdint>

const uint64_t fnvOffsetBasis = 1469598103934665603ull;

// The hash of count bytes, continued from hash (fnvOffsetBasis for the first bytes).
inline uint64_t Fnv1a( const uint8_t *bytes, size_t count, uint64_t hash = fnvOffsetBasis ) {
    for ( size_t i = 0; i < count; i++ ) {
        hash = ( hash ^ bytes[i] ) * 1099511628211ull;
    }
    return hash;
}
