// The music's sound pulled from the software mixer on the main thread, span by span of the
// virtual clock: mixing is what moves the song's position and row.
#pragma once

#include <SDL.h>
#include <cstdint>
#include <vector>

class SoundPull {
public:
    // The sample frames from the end of the last span up to sampleFrames since the start,
    // 16-bit stereo, into bytes; none when the end is not past the last one.
    void        MixUntil( int64_t sampleFrames, std::vector<Uint8> &bytes );

    int64_t     mixedFrames = 0;        // sample frames mixed so far
};
