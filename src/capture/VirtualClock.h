// The capture's virtual clock: frame n happens at floor(n * 1000 / fps) ms, and the sound up to
// a time is the whole sample frames before it.
#pragma once

#include <cstdint>

// When frame n happens, ms.
uint32_t    FrameTimeMs( int64_t frame, int fps );
// The last frame that happens at or before ms.
int64_t     FrameAtMs( uint32_t ms, int fps );
// Sample frames before the moment ms; the fraction of one is carried into the next span.
int64_t     SampleFramesAt( uint32_t ms, int rate );
