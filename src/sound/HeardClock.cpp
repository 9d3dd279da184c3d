#include "sound/HeardClock.h"

#include <algorithm>
#include <cstdlib>

namespace {
const int64_t microsecondsPerSecond = 1000000;
const int64_t smoothing = 8;            // a request moves the line 1/8 of the way to its own
}

void HeardClock::Reset( int newRate, int64_t newQueuedFrames ) {
    rate = newRate;
    queuedFrames = newQueuedFrames;
    handedFrames = 0;
    requestUs = -1;
    lastHeard = INT64_MIN;
}

void HeardClock::Request( int64_t nowUs, int64_t newHandedFrames ) {
    const int64_t own = newHandedFrames - queuedFrames - nowUs * rate / microsecondsPerSecond;
    bufferFrames = newHandedFrames - handedFrames;
    if ( requestUs < 0 || std::abs( own - intercept ) * 2 >= bufferFrames ) {
        intercept = own;
    } else {
        intercept += ( own - intercept ) / smoothing;
    }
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
