// The demo's six pictures: loaded from the archive at start-up (DemoRun), drawn by the scenes
// (Timeline) and by the frame's corner overlay.
#pragma once

#include "gfx/Surface.h"

// Destroyed in reverse order of declaration, from yoq back to font.
struct Pictures {
    Surface     font;                   // the glyphs of every text; black is transparent
    Surface     logo;                   // the group's name, wider than the display
    Surface     small;                  // the corner overlay of every frame
    Surface     marble;
    Surface     tuto;
    Surface     yoq;                    // also a source of the rotozoom: 256x256x32, pitch 1024
};
