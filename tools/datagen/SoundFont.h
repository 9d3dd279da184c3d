// A SoundFont 2 file read far enough to take single samples out of it: the zone of a preset that
// plays a key at a velocity, and that zone's frames, rate, root key, tuning and loop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One sample as a preset's zone plays it.
struct SoundFontSample {
    std::string             name;
    std::vector<int16_t>    frames;         // mono, from the zone's start to its end
    int     rate = 0;                       // Hz the frames were recorded at
    double  rootKey = 60.0;                 // MIDI key the frames sound at played at rate, the zone's tuning included
    bool    looped = false;                 // the zone loops while the key is held
    int     loopStart = 0;                  // frames into frames
    int     loopEnd = 0;                    // first frame after the loop
};

class SoundFont {
public:
    // Reads the file's preset, instrument and sample tables; false, with the reason in error,
    // when it cannot be read or is not a SoundFont 2 file.
    bool        Open( const std::string &path, std::string &error );
    // The sample the preset plays for the key at the velocity, its frames read from the file;
    // false, with the reason in error, when no zone of the preset plays it.
    bool        Find( int bank, int preset, int key, int velocity, SoundFontSample &sample, std::string &error ) const;

    struct Generator {
        uint16_t    type;
        int16_t     amount;
    };
    struct Zone {
        std::vector<Generator> generators;
    };
    struct Preset {
        std::string name;
        int         bank;
        int         number;
        std::vector<Zone> zones;            // the global zone first when it has one
    };
    struct Instrument {
        std::string name;
        std::vector<Zone> zones;
    };
    struct SampleHeader {
        std::string name;
        uint32_t    start, end;             // frames into the sample chunk, end exclusive
        uint32_t    loopStart, loopEnd;
        uint32_t    rate;                   // Hz
        int         originalKey;            // MIDI key
        int         correction;             // cents
    };

private:
    std::string path;
    uint64_t    sampleChunkAt = 0;          // bytes into the file of the first frame
    uint32_t    sampleFrames = 0;           // 16-bit frames in the sample chunk
    std::vector<Preset>         presets;
    std::vector<Instrument>     instruments;
    std::vector<SampleHeader>   headers;
};
