// What the page reads after every frame in the browser build: the playing module's song
// position and row (the fields the scenes follow), and the frame clock.
#include <emscripten.h>
#include <mikmod.h>

#include "demo/FrameClock.h"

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

}  // extern "C"
