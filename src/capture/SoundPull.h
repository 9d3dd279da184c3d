// The music's sound pulled from the software mixer on the main thread, span by span of the
// virtual clock: mixing is what moves the song's position and row.
#pragma once

#include <SDL.h>
#include <cstdint>
#include <vector>

class SoundPull {
public:
    explicit    SoundPull( int rate ) : rate( rate ) {}
    // The sample frames from the end of the last span up to ms, 16-bit stereo, into bytes.
    void        MixUntil( uint32_t ms, std::vector<Uint8> &bytes );

    const int   rate;                   // sample frames per second
    int64_t     mixedFrames = 0;        // sample frames mixed so far
};
