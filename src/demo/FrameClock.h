// The frame clock: the frame's length, the time since the first frame, the 30 ms animation
// tick that paces the feedback steps, and the smoothed frame rate of the exit line.
#pragma once

#include <cstdint>

struct FrameClock {
    // Once per frame, from SDL_GetTicks.
    void        Advance();
    // The same step from a given timer reading (ms, wrapping at 2^32): tests and offline runs.
    void        AdvanceTo( uint32_t now );

    int32_t     lastTicks = -1;         // previous timer reading, ms; -1 before the first frame
    int32_t     delta = 0;              // length of this frame, ms, 0..1000
    int32_t     elapsed = 0;            // sum of all deltas, ms
    int32_t     windowMs = 0;           // ms summed in the current one-second window
    int32_t     windowFrames = 0;       // frames counted in the current window
    int32_t     averageFps = 0;         // smoothed frames per second
    int32_t     tickAccumulator = 0;    // ms since the last animation tick
    int32_t     tickCounter = -1;       // animation ticks so far, minus one
    bool        tickFlag = false;       // a tick happened in this frame
};

// The process-wide clock the frame loop advances.
extern FrameClock frameClock;
