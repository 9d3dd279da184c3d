// The capture's progress line on a terminal, and its summary at the end: frames done, the
// song's place, and how much faster than real time the capture runs.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "capture/FrameSink.h"

class CaptureProgress {
public:
                CaptureProgress();
    // Redraws the line on standard error, a few times a second and only on a terminal.
    void        Frame( const FrameInfo &info );
    // The summary line on standard output.
    void        Finish( const FrameInfo &last, int fps, const std::string &output );
    // Virtual time per wall-clock time since the start.
    double      Speed( uint32_t virtualMs ) const;

private:
    double      SecondsSinceStart() const;

    std::chrono::steady_clock::time_point start;
    double      lastShown = -1.0;       // s since the start; -1 before the first line
    bool        terminal = false;       // standard error is a terminal
};
