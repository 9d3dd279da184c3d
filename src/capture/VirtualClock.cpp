#include "capture/VirtualClock.h"

uint32_t FrameTimeMs( int64_t frame, int fps ) {
    return static_cast<uint32_t>( frame * 1000 / fps );
}

// Frame n happens at or before ms exactly when n * 1000 / fps < ms + 1.
int64_t FrameAtMs( uint32_t ms, int fps ) {
    return ( ( static_cast<int64_t>( ms ) + 1 ) * fps - 1 ) / 1000;
}

int64_t SampleFramesAt( uint32_t ms, int rate ) {
    return static_cast<int64_t>( ms ) * rate / 1000;
}
