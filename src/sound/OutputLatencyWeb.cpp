// The browser's output: its audio driver measures, at every request for a buffer, the frames
// still queued in its worklet (or script processor) and the context's output delay
// (Module.webAudio.latencyUs, see tools/web/sdl/SDL_webaudio.c). Taken here four times a
// second and smoothed over about two.
#include <emscripten.h>

#include "sound/OutputLatency.h"

namespace {

const int64_t takeEveryUs = 250000;
const int64_t smoothingSteps = 8;       // each taking moves the reading 1/8 of the way

struct WebLatency {
    int64_t lastTakeUs = 0;
    int64_t latencyUs = 0;
    bool    taken = false;
    int     source = 0;                 // the driver's code of where its figure came from
    int     player = 0;                 // the driver's code of the node that plays: 1 worklet, 2 script processor
};

WebLatency webLatency;

// The driver's latest measurement, us, and its source code; negative while it has none.
double DriverLatencyUs( int &source ) {
    source = EM_ASM_INT( { return Module['webAudio'] ? Module['webAudio'].latencySource : 0; } );
    return EM_ASM_DOUBLE( { return Module['webAudio'] ? Module['webAudio'].latencyUs : -1; } );
}

}  // namespace

void OutputLatencyOpen( int ) {
    webLatency = WebLatency();
}

bool OutputLatencyRead( int64_t nowUs, int64_t &latencyUs ) {
    if ( !webLatency.taken || nowUs - webLatency.lastTakeUs >= takeEveryUs ) {
        int source = 0;
        const double measured = DriverLatencyUs( source );
        if ( measured >= 0 ) {
            const int64_t us = static_cast<int64_t>( measured + 0.5 );
            webLatency.latencyUs = webLatency.taken ? webLatency.latencyUs + ( us - webLatency.latencyUs ) / smoothingSteps : us;
            webLatency.taken = true;
            webLatency.lastTakeUs = nowUs;
            webLatency.source = source;
            webLatency.player = EM_ASM_INT( { return Module['webAudio'] ? Module['webAudio'].player : 0; } );
        }
    }
    if ( !webLatency.taken ) {
        return false;
    }
    latencyUs = webLatency.latencyUs;
    return true;
}

// One name for the driver's measurement however it found the context's delay (the larger of two
// ways can change from one request to the next), so that the source is said once.
const char *OutputLatencySource() {
    if ( webLatency.source == 0 ) {
        return "the fixed model of the queue";
    }
    return webLatency.player == 2 ? "the script processor's queue and the context's output delay"
                                  : "the worklet's queue and the context's output delay";
}

void OutputLatencyClose() {
    webLatency = WebLatency();
}
