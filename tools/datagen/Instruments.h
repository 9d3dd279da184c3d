// The module's instruments, every one synthesised here: drums, bass, pad, pluck, lead, bell, noise, echo.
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
    instrumentEcho,             // the lead once more, for its echo on a channel panned apart
    instrumentCount = instrumentEcho
};

// All instruments in the order of their numbers.
std::vector<XmInstrument> MakeInstruments();
