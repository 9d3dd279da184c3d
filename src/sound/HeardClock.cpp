/*
 * Fits a line of fixed slope through the device's requests and reads the heard frame off it.
 * Request refits the line's intercept; HeardAt evaluates the line, then clamps the result. Reset
 * comes first, as both use its rate.
 */
#include "sound/HeardClock.h"

#include <algorithm>
#include <cstdlib>

namespace {
const int64_t microsecondsPerSecond = 1000000;
}

void HeardClock::Reset( int newRate, int64_t newQueuedFrames ) {
    rate = newRate;
    queuedFrames = newQueuedFrames;
    handedFrames = 0;
    requestUs = -1;
    lastHeard = INT64_MIN;
    lineCount = 0;
    nextLine = 0;
}

void HeardClock::Request( int64_t nowUs, int64_t newHandedFrames ) {
    const int64_t own = newHandedFrames - queuedFrames - nowUs * rate / microsecondsPerSecond;
    bufferFrames = newHandedFrames - handedFrames;
    if ( requestUs < 0 || std::abs( own - intercept ) * 2 >= bufferFrames ) {
        lineCount = 0;
        nextLine = 0;
    }
    lines[nextLine] = own;
    nextLine = ( nextLine + 1 ) % window;
    lineCount = std::min( lineCount + 1, window );
    std::array<int64_t, window> sorted = lines;
    // A restart rewinds nextLine too, so the filled entries are always the first lineCount.
    std::nth_element( sorted.begin(), sorted.begin() + lineCount / 2, sorted.begin() + lineCount );
    intercept = sorted[lineCount / 2];
    requestUs = nowUs;
    handedFrames = newHandedFrames;
}

int64_t HeardClock::HeardAt( int64_t nowUs, int64_t extraFrames ) {
    if ( requestUs < 0 ) {
        return -1;
    }
    int64_t heard = intercept + nowUs * rate / microsecondsPerSecond - extraFrames;
    heard = std::min( heard, handedFrames - 1 );
    heard = std::max( heard, lastHeard );
    lastHeard = heard;
    return heard;
}
