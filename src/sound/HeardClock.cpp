#include "sound/HeardClock.h"

#include <algorithm>
#include <cstdlib>

namespace {
const int64_t microsecondsPerSecond = 1000000;
// Apart from the buffer's share, how far off a request is a stall, and how late the latest ones
// must all be for the output to have moved: more than a server's quantum with a busy machine's delay.
const int64_t stallUs = 50000;
const int64_t movedUs = 30000;

// The slot of a second in the ring, for seconds before the clock's zero too.
size_t SlotOf( int64_t second, int slots ) {
    return static_cast<size_t>( ( second % slots + slots ) % slots );
}
}

void HeardClock::Reset( int newRate, int64_t newQueuedFrames ) {
    rate = newRate;
    queuedFrames = newQueuedFrames;
    handedFrames = 0;
    requestUs = -1;
    lastHeard = INT64_MIN;
    seconds.fill( Second() );
    lateInARow = 0;
    lateLine = INT64_MIN;
}

void HeardClock::Request( int64_t nowUs, int64_t newHandedFrames ) {
    const int64_t own = newHandedFrames - nowUs * rate / microsecondsPerSecond;
    bufferFrames = newHandedFrames - handedFrames;
    const int64_t stallFrames = std::max( bufferFrames / 2, stallUs * rate / microsecondsPerSecond );
    const int64_t movedFrames = std::max( bufferFrames / 4, movedUs * rate / microsecondsPerSecond );
    const bool jumped = requestUs < 0 || std::abs( own - line ) >= stallFrames;
    if ( !jumped && line - own > movedFrames ) {
        lateInARow++;
        lateLine = std::max( lateLine, own );
    } else {
        lateInARow = 0;
        lateLine = INT64_MIN;
    }
    const int64_t second = nowUs >= 0 ? nowUs / microsecondsPerSecond : ( nowUs + 1 ) / microsecondsPerSecond - 1;
    if ( jumped || lateInARow >= movedAfter ) {
        seconds.fill( Second() );
        const int64_t start = jumped ? own : lateLine;
        seconds[SlotOf( second, envelopeSeconds )] = Second{ second, start };
        lateInARow = 0;
        lateLine = INT64_MIN;
    }
    Second &slot = seconds[SlotOf( second, envelopeSeconds )];
    if ( slot.second != second ) {
        slot = Second{ second, own };
    }
    slot.line = std::max( slot.line, own );

    line = INT64_MIN;
    for ( const Second &kept : seconds ) {
        if ( kept.second != INT64_MIN && kept.second > second - envelopeSeconds ) {
            line = std::max( line, kept.line );
        }
    }
    requestUs = nowUs;
    handedFrames = newHandedFrames;
}

int64_t HeardClock::HeardAt( int64_t nowUs, int64_t extraFrames ) {
    if ( requestUs < 0 ) {
        return -1;
    }
    int64_t heard = line - queuedFrames + nowUs * rate / microsecondsPerSecond - extraFrames;
    heard = std::min( heard, handedFrames - 1 );
    heard = std::max( heard, lastHeard );
    lastHeard = heard;
    return heard;
}
