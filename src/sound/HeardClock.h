// The sample frame being heard, estimated as video players keep their audio clock: the frames
// handed to the device up to its latest request, less what is still queued between the mixer and
// the speaker, advanced by the wall time since that request.
//
// The requests jitter by some ms (the audio thread wakes when the sound server asks, in the
// server's own steps, and now and then late when the machine is busy), so the line they give is
// the median of the lines of the latest requests (up to 31, three seconds of 4096-frame buffers):
// a late or early request does not move it, and the rest hold it steady. One that is off by half
// a buffer or more (the first buffers filled at once, a stall) starts the line again on its own.
//
// The queue, which SDL does not report, is modelled as the buffer the device has just been handed
// (it asks for the next one when it has room for a whole buffer, so at the request the buffer
// before it has gone into the output) plus a fixed output latency beyond the device buffer: the
// sound server's own buffering and the converter, measured, and the user's offset for an output
// known to be slower (a wireless headset).
#pragma once

#include <array>
#include <cstdint>

class HeardClock {
public:
    // A new stream at rate frames per second; queuedFrames between the mixer and the speaker.
    void        Reset( int rate, int64_t queuedFrames );
    // The device asked for a buffer at nowUs; handedFrames have been handed to it once it is filled.
    void        Request( int64_t nowUs, int64_t handedFrames );
    // The frame heard at nowUs, extraFrames of output latency more held back: never before the
    // last estimate (a late request does not take the song back), never at or past the frames
    // handed (a device that stalls holds the song). Negative before the first frame sounds; -1
    // before the first request.
    int64_t     HeardAt( int64_t nowUs, int64_t extraFrames );

    int         rate = 0;               // frames per second
    int64_t     queuedFrames = 0;       // the model of the queue behind the latest request
    int64_t     handedFrames = 0;       // up to and including the latest request's buffer
    int64_t     requestUs = -1;         // when the latest request came, us; -1 before the first
    int64_t     lastHeard = INT64_MIN;  // the latest estimate given
    int64_t     intercept = 0;          // the line: the frame heard at time 0, frames
    int64_t     bufferFrames = 0;       // the latest request's buffer

    static constexpr int window = 31;   // the latest requests whose median is the line
    std::array<int64_t, window> lines{};  // each request's own line, oldest overwritten
    int         lineCount = 0;          // how many of lines are filled, up to window
    int         nextLine = 0;           // where the next request's line goes
};
