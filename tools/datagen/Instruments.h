// The module's instruments, every one synthesised here: drums, toms and a shaker, bass, pad, a
// plucked string, lead, bell, noise, echo.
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
    instrumentTom,              // played at C-4 and below for the high, middle and low toms of the fills
    instrumentShaker,
    instrumentCount = instrumentShaker
};

// All instruments in the order of their numbers.
std::vector<XmInstrument> MakeInstruments();
