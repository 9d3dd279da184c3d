// The song position that ends the demo: its scene is drawn once and the run stops. The scene
// table ends there; the modules made for the demo and its tests, and the capture program, count
// the song's positions from it.
#pragma once

const int lastPosition = 25;                    // song position
const int songPositions = lastPosition + 1;     // positions a module needs to reach it
