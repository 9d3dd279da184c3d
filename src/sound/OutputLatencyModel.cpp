// An output that reports nothing of its queue: the heard clock keeps its model.
#include "sound/OutputLatency.h"

void OutputLatencyOpen( int ) {
}

bool OutputLatencyRead( int64_t, int64_t & ) {
    return false;
}

const char *OutputLatencySource() {
    return "the fixed model of the queue";
}

void OutputLatencyClose() {
}
