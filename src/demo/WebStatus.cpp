// What the page reads after every frame in the browser build: the playing module's song
// position and row (the fields the scenes follow), the frame clock, and what the output reports
// of its queue (the reading the heard clock takes).
#include <emscripten.h>
#include <mikmod.h>

#include "demo/FrameClock.h"
#include "sound/OutputLatency.h"
#include "sound/SoundOutput.h"  // SoundNowUs: the clock the readings are taken on

extern "C" {

EMSCRIPTEN_KEEPALIVE int OrbivoltaSongPosition() {
    const MODULE *module = Player_GetModule();
    return module != nullptr ? module->sngpos : -1;
}

EMSCRIPTEN_KEEPALIVE int OrbivoltaSongRow() {
    const MODULE *module = Player_GetModule();
    return module != nullptr ? module->patpos : -1;
}

EMSCRIPTEN_KEEPALIVE int OrbivoltaElapsedMs() {
    return frameClock.elapsed;
}

EMSCRIPTEN_KEEPALIVE int OrbivoltaAverageFps() {
    return frameClock.averageFps;
}

// The output's queue beyond the buffer just handed, us, smoothed; -1 while nothing reports it.
EMSCRIPTEN_KEEPALIVE double OrbivoltaOutputLatencyUs() {
    int64_t latencyUs = 0;
    return OutputLatencyRead( SoundNowUs(), latencyUs ) ? static_cast<double>( latencyUs ) : -1.0;
}

EMSCRIPTEN_KEEPALIVE const char *OrbivoltaOutputLatencySource() {
    return OutputLatencySource();
}

}  // extern "C"
