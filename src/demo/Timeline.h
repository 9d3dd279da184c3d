// The scene table: once per frame, the scene of the music's current song position draws onto
// the feedback buffers and the display. Position 25 ends the demo.
#pragma once

#include <cstdint>

#include "gfx/Surface.h"

struct FrameClock;

// Where the song position and row come from: the music, or a script in tests.
class SongCursor {
public:
    virtual         ~SongCursor() = default;
    virtual int     Position() = 0;
    virtual int     Row() = 0;          // read again at every test that uses it
};

// What the scenes draw with and onto.
struct SceneSurfaces {
    Surface &       screen;             // the display, presented after the step
    Surface &       zoomTarget;         // where positions 3-6 zoom the yoq picture: screen itself,
                                        // or a 256x256 buffer copied onto it when screen cannot
                                        // be written directly
    Surface *       buffers;            // the two feedback buffers
    Surface &       font;
    Surface &       logo;
    Surface &       marble;
    Surface &       tuto;
    Surface &       yoq;
};

// The scenes' variables; they keep their values when a scene is left and entered again.
struct TimelineState {
    float           logoX = 356.0f;     // px
    float           zoom3 = 1.0f;       // source pixels per display pixel
    float           angle3 = 0.0f;      // 1/256 turns
    int32_t         fade7 = 0;          // alpha, up to 128
    int32_t         scroll7 = 1280;     // px
    int32_t         fade9 = 0;          // up to 128, alpha is fade9 / 4
    bool            greetShown = false; // a greeting was drawn since the last beat row
    int32_t         greetIndex = 0;     // used modulo 16
    int32_t         fade12 = 0;         // up to 300, alpha is fade12 / 2
    int32_t         fade15 = 0;         // alpha, up to 220
    int32_t         scroll15 = 256;     // px
    int32_t         fade16 = 0;         // up to 64, alpha is fade16 / 2
    int32_t         scroll20 = 256;     // px
};

// The process-wide scene variables the demo runs on.
extern TimelineState timelineState;

// Runs the scene of the current position; true exactly when the position is 25.
bool    TimelineStep( SongCursor &song, const FrameClock &clock, SceneSurfaces &surfaces, TimelineState &state );

// Whether the rotozoom can read or write the surface directly: 256x256, 32 bits, pitch 1024,
// no locking needed.
bool    IsZoomSurface( const SDL_Surface *surface );
