/*
 * Turns timer readings into a frame length capped at one second; elapsed time, rate window and
 * animation tick all add that capped length, so a stall shifts none of them further.
 */
#include "demo/FrameClock.h"

#include <SDL.h>

namespace {
const int32_t maxDelta = 1000;      // ms; a longer stall counts as one second
const int32_t rateWindow = 1000;    // ms
const int32_t tickLength = 30;      // ms between animation ticks, at least
}

FrameClock frameClock;

void FrameClock::Advance() {
    AdvanceTo( SDL_GetTicks() );
}

void FrameClock::AdvanceTo( uint32_t now ) {
    if ( lastTicks == -1 ) {
        delta = 1;
    } else {
        // Unsigned subtraction stays right across the timer's wrap: 5 after 4294967290 gives 11.
        delta = static_cast<int32_t>( now - static_cast<uint32_t>( lastTicks ) );
    }
    if ( delta > maxDelta ) {
        delta = maxDelta;
    }
    lastTicks = static_cast<int32_t>( now );
    elapsed += delta;

    windowMs += delta;
    windowFrames++;
    if ( windowMs >= rateWindow ) {
        averageFps = ( averageFps + windowFrames ) / 2;
        windowMs = 0;
        windowFrames = 0;
    }

    tickFlag = false;
    tickAccumulator += delta;
    if ( tickAccumulator >= tickLength ) {
        // The excess is dropped, not carried over: frames of 20 ms tick every 40 ms.
        tickAccumulator = 0;
        tickCounter++;
        tickFlag = true;
    }
}
