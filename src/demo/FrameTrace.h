// The trace of --trace: one line per frame, "ms position row", the frame clock's elapsed time and
// the song place the frame showed.
#pragma once

#include <cstdio>

class FrameTrace {
public:
                FrameTrace() = default;
                ~FrameTrace();
                FrameTrace( const FrameTrace & ) = delete;
    FrameTrace &operator=( const FrameTrace & ) = delete;

    // Throws Error when the file cannot be written; a null path writes nothing.
    void        Open( const char *path );
    void        Line( int elapsedMs, int position, int row );
    void        Close();

    FILE *      file = nullptr;         // owned; none without a trace
};
