/*
 * Keeps song places in a ring ordered by start frame, so a place is found by binary search. Record
 * appends behind the newest span; At searches from first. Start frames must therefore never
 * decrease.
 */
#include "sound/SongSpans.h"

#include <cassert>

void SongSpans::Clear() {
    first = 0;
    count = 0;
    dropped = false;
}

void SongSpans::Record( int64_t startFrame, SongPlace place ) {
    if ( count > 0 ) {
        const Span &last = spans[( first + count - 1 ) % capacity];
        assert( startFrame >= last.startFrame );
        if ( last.place.position == place.position && last.place.row == place.row ) {
            return;
        }
    }
    // The oldest span makes room; from index 1023, first wraps to 0.
    if ( count == capacity ) {
        first = ( first + 1 ) % capacity;
        count--;
        dropped = true;
    }
    spans[( first + count ) % capacity] = Span{ startFrame, place };
    count++;
}

SongPlace SongSpans::At( int64_t frame ) const {
    if ( count == 0 || frame < spans[first].startFrame ) {
        return dropped ? spans[first].place : SongPlace();
    }
    // The last kept span that starts at or before frame: spans[first + low] starts at or before it.
    int low = 0;
    int high = count;
    // high stays at count or at a span starting after frame.
    while ( high - low > 1 ) {
        const int middle = ( low + high ) / 2;
        if ( spans[( first + middle ) % capacity].startFrame <= frame ) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return spans[( first + low ) % capacity].place;
}
