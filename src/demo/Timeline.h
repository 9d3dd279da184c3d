// The scene table: once per frame, the scene of the music's current song position draws onto
// the feedback buffers and the display. The last position (LastPosition.h) ends the demo.
#pragma once

#include <cstdint>

#include "demo/Pictures.h"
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
    Surface &       zoomTarget;         // where the yoq zoom scenes draw: screen itself, or a
                                        // 256x256 buffer copied onto it when screen cannot be
                                        // written directly
    Surface *       buffers;            // the two feedback buffers
    Pictures &      pictures;           // all but the small one, which is DrawFrame's overlay
};

// The scenes' variables, one record per scene; they keep their values when a scene is left and
// entered again.
struct TimelineState {
    struct Logo {
        float       x = 356.0f;         // px
    };
    struct YoqZoom {                    // shared by the pulsing and the spinning zoom
        float       zoom = 1.0f;        // source pixels per display pixel
        float       angle = 0.0f;       // 1/256 turns
    };
    struct Birthday {
        int32_t     fade = 0;           // alpha, up to 128
        int32_t     scroll = 1280;      // px
    };
    struct Greetings {
        int32_t     fade = 0;           // up to 128, alpha is fade / 4
        bool        shown = false;      // a greeting was drawn since the last beat row
        int32_t     index = 0;          // used modulo 16
    };
    struct Tutorial {
        int32_t     fade = 0;           // up to 300, alpha is fade / 2
    };
    struct YoqText {
        int32_t     fade = 0;           // alpha, up to 220
        int32_t     scroll = 256;       // px
    };
    struct Credits {
        int32_t     fade = 0;           // up to 64, alpha is fade / 2
    };
    struct Closing {
        int32_t     scroll = 256;       // px
    };

    Logo            logo;
    YoqZoom         yoqZoom;
    Birthday        birthday;
    Greetings       greetings;
    Tutorial        tutorial;
    YoqText         yoqText;
    Credits         credits;
    Closing         closing;
};

// The process-wide scene variables the demo runs on.
extern TimelineState timelineState;

// Runs the scene of the current position; true exactly when the position is the last one.
bool    TimelineStep( SongCursor &song, const FrameClock &clock, SceneSurfaces &surfaces, TimelineState &state );

// Whether the rotozoom can read or write the surface directly: 256x256, 32 bits, pitch 1024,
// no locking needed.
bool    IsZoomSurface( const SDL_Surface *surface );
