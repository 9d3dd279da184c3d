// The sample frame being heard, estimated as video players keep their audio clock: the frames
// handed to the device up to its latest request, less what is still queued between the mixer and
// the speaker, advanced by the wall time since that request.
//
// A request is never early, only late: the device asks when the sound server has taken the
// buffer before, and the server takes sound in its own steps (a quantum of some 20-30 ms), so a
// request comes anywhere up to a quantum after the moment the device had room, and later still
// when the machine is busy. As the request period and the quantum beat against each other, the
// lateness walks slowly through the whole quantum over tens of seconds; a middle of the latest
// requests walks with it. So the line is the upper envelope of the requests' lines: the earliest
// (least late) of those in the latest 45 s. One off by half a buffer or 50 ms, whichever is more
// (the first buffers filled at once, a stall), starts the line again on its own, and so do the
// latest 31 requests when every one of them is more than a quarter buffer or 30 ms late on it
// (the output moved for good).
//
// The queue behind the latest request is the buffer the device has just been handed (it asks for
// the next one when it has room for a whole buffer, so at the request the buffer before it has
// gone into the output) plus the output's latency beyond it: as the platform reports it, or a
// fixed model where nothing reports, and the user's offset for an output known to be slower (a
// wireless headset).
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
    int64_t     queuedFrames = 0;       // the queue behind the latest request; may change at any time
    int64_t     handedFrames = 0;       // up to and including the latest request's buffer
    int64_t     requestUs = -1;         // when the latest request came, us; -1 before the first
    int64_t     lastHeard = INT64_MIN;  // the latest estimate given
    int64_t     line = 0;               // the envelope: frames handed less frames of time, at time 0
    int64_t     bufferFrames = 0;       // the latest request's buffer

    // The envelope, second by second: the earliest line of each second's requests.
    static constexpr int envelopeSeconds = 45;
    struct Second {
        int64_t     second = INT64_MIN; // whole seconds of the clock; INT64_MIN unused
        int64_t     line = 0;           // frames
    };
    std::array<Second, envelopeSeconds> seconds{};

    // How many of the latest requests in a row were late enough on the line to be a move.
    static constexpr int movedAfter = 31;
    int         lateInARow = 0;
    int64_t     lateLine = INT64_MIN;   // the earliest line among them
};
