// Small XM modules made in memory, for tests that need a real module to load and play.
#pragma once

#include <string>

#include "demo/LastPosition.h"

struct ModuleShape {
    int orders = songPositions; // song positions, one pattern each (pattern n at position n)
    int rows = 16;          // rows per pattern
    int speed = 1;          // ticks per row
    int bpm = 125;          // tempo: 20 ms a row at speed 1, 8.3 s for the demo's 26 positions
    int restart = 0;        // restart position
    bool notes = true;      // a note on every beat row (row & 3 == 0); silent patterns otherwise
    int jumpTo = -1;        // >= 0: the first row jumps to this position (effect Bxx)
};

// A complete XM file: one channel, one instrument with a looped square-wave sample.
std::string MakeModule( const ModuleShape &shape );
