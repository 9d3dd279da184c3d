// The module's instruments, every one synthesised here: drums, bass, pad, pluck, lead, bell, noise.
#pragma once

#include <vector>

#include "XmModule.h"

// 1-based instrument numbers, as the pattern cells name them.
enum Instrument {
    instrumentKick = 1,
    instrumentSnare,
    instrumentClosedHat,
    instrumentOpenHat,
    instrumentCrash,
    instrumentBass,
    instrumentPad,
    instrumentPluck,
    instrumentLead,
    instrumentBell,
    instrumentRiser,
    instrumentCount = instrumentRiser
};

// All instruments in the order of their numbers.
std::vector<XmInstrument> MakeInstruments();
