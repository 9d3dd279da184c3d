// The module's instruments: drums, toms, a shaker, bass, strings, electric piano and celesta taken
// from a General MIDI sound font; the lead, its echo and the riser's noise synthesised here.
#pragma once

#include <vector>

#include "SoundFont.h"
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
std::vector<XmInstrument> MakeInstruments( const SoundFont &font );
