// Where a capture's frames and sound go: a folder, a video made by ffmpeg, or one picture.
#pragma once

#include <SDL.h>
#include <cstdint>
#include <memory>
#include <vector>

#include "capture/CaptureOptions.h"

// What the frame shows: its number, its moment and the song's place.
struct FrameInfo {
    int64_t     frame;
    uint32_t    timeMs;
    int         position;
    int         row;
};

class FrameSink {
public:
    virtual         ~FrameSink() = default;
    // The sound of the span before the frame that follows, 16-bit stereo.
    virtual void    Sound( const std::vector<Uint8> &bytes ) = 0;
    // rgb: the frame's pixels, 8-bit red, green, blue, rows from the top, of the options' size.
    virtual void    Frame( const std::vector<uint8_t> &rgb, const FrameInfo &info ) = 0;
    // Everything written and closed; throws Error when the output is incomplete.
    virtual void    Finish() = 0;
};

// The output the options name, made ready to take frames: the folder made, the files opened,
// ffmpeg found. Throws Error when it cannot be written.
std::unique_ptr<FrameSink> OpenFrameSink( const CaptureOptions &options, int sampleRate );

extern const int frameSide;             // px, both sides of the demo's picture
