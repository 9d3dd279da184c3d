#include "sound/HeardClock.h"

#include <algorithm>

namespace {
const int64_t microsecondsPerSecond = 1000000;
}

void HeardClock::Reset( int newRate, int64_t newQueuedFrames ) {
    rate = newRate;
    queuedFrames = newQueuedFrames;
    handedFrames = 0;
    requestUs = -1;
    lastHeard = INT64_MIN;
}

void HeardClock::Request( int64_t nowUs, int64_t newHandedFrames ) {
    requestUs = nowUs;
    handedFrames = newHandedFrames;
}

int64_t HeardClock::HeardAt( int64_t nowUs, int64_t extraFrames ) {
    if ( requestUs < 0 ) {
        return -1;
    }
    const int64_t sinceRequest = std::max<int64_t>( nowUs - requestUs, 0 ) * rate / microsecondsPerSecond;
    int64_t heard = handedFrames - queuedFrames - extraFrames + sinceRequest;
    heard = std::min( heard, handedFrames - 1 );
    heard = std::max( heard, lastHeard );
    lastHeard = heard;
    return heard;
}
