// What the mixer has played, span by span: the sample frame where each span starts, with the
// song position and row that sound in it. Written as the mixer goes, read to find the place of
// a sample heard later. A fixed ring: nothing is taken from the heap.
#pragma once

#include <cstdint>

// A song position and row.
struct SongPlace {
    int         position = 0;
    int         row = 0;
};

class SongSpans {
public:
    // Forgets every span: the next one starts the record.
    void        Clear();
    // A span from startFrame on (not before the last one's start). Only a change of place is
    // kept: a span that sounds the place of the one before it merely continues it.
    void        Record( int64_t startFrame, SongPlace place );
    // The place that sounds at frame: that of the last span starting at or before it. Before the
    // first span, and with none, the place of a song not yet begun (0, 0); once old spans have
    // been dropped, the oldest kept stands for everything before it.
    SongPlace   At( int64_t frame ) const;

    static constexpr int capacity = 1024; // spans kept; at one a row, minutes of song

private:
    struct Span {
        int64_t     startFrame;         // sample frames since the mixer was opened
        SongPlace   place;
    };

    Span        spans[capacity] = {};
    int         first = 0;              // index of the oldest kept
    int         count = 0;
    bool        dropped = false;        // the ring has let go of its oldest spans
};
