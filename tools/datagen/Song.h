// The demo's music, composed here: 26 song positions that follow the scenes, and a short
// test module that reaches the last scene too, for tests that need the whole timeline quickly.
#pragma once

#include "SoundFont.h"
#include "XmModule.h"

// 26 positions of 64 rows plus a 32-row coda, speed 6 at 125 BPM (7.68 s a position).
XmModule MakeSong( const SoundFont &font );
// songPositions (up to the last scene's) of 16 rows at speed 1, 125 BPM (0.32 s a position,
// about 8.3 s in all).
XmModule MakeShortSong( const SoundFont &font );
