// The pacing of --paced: at most one presented frame per display refresh, the rest of each
// frame's time slept. Deadlines lie on a grid of refresh periods; a frame that ends more than
// a period after its deadline starts the grid again from its own end instead of catching up.
#pragma once

#include <cstdint>

struct FramePacer {
    // The period of refreshRate (Hz); 60 Hz when it is 0 or less (unknown).
    explicit    FramePacer( int refreshRate );
    // Once per frame after it is presented: sleeps until the next deadline (in the browser
    // nothing: the page's animation frame paces every frame).
    void        Wait();
    // The next deadline for a frame that ends at now (steady clock, ns): Wait's arithmetic.
    int64_t     Advance( int64_t now );

    int64_t     periodNs;               // ns between two presented frames
    int64_t     deadlineNs = 0;         // the next frame starts then, steady clock ns; 0 before the first
};

// The desktop's refresh rate in Hz, 0 when it cannot be had. The SDL 1.2 API has no call for
// it; beneath sdl12-compat, SDL 2 (loaded and initialised by it) reports it.
int     DesktopRefreshRate();
