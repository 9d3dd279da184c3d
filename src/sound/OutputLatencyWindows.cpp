// The output on Windows (SDL 1.2's DirectSound or waveout): nothing reports its queue, and the
// heard clock keeps its fixed model, which was measured on PulseAudio; --av-offset adds what
// the Windows output holds beyond it.
#include "sound/OutputLatency.h"

void OutputLatencyOpen( int ) {
}

bool OutputLatencyRead( int64_t, int64_t & ) {
    return false;
}

const char *OutputLatencySource() {
    return "the fixed model of the queue, measured on PulseAudio, not on Windows' outputs (--av-offset MS adds theirs)";
}

void OutputLatencyClose() {
}
