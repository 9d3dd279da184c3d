// A module played straight through libmikmod's software mixer with the demo's settings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SongPlace {
    int64_t     sampleFrames;           // mixed when the place was first reached
    int         position;
    int         row;
};

// Every position and row in the order the song reaches them, mixed one sample frame at a
// time, up to the first of position stopAt.
std::vector<SongPlace> SongPlaces( const std::string &path, int stopAt );

// The sound, 16-bit stereo at 44100 Hz, mixed in spans ending at these sample frames. The
// library's output depends a little on where spans end (a handful of samples near the ends of
// looped notes), so a comparison byte for byte uses the same spans.
std::string RenderSpans( const std::string &path, const std::vector<int64_t> &spanEnds );
