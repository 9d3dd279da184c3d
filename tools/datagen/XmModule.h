// An extended tracker module (XM) held in memory, and its encoding as an XM file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One pattern cell; zero fields are left out of the packed file.
struct XmCell {
    int     note = 0;           // 1 = C-0 ... 96 = B-7, 97 = key off, 0 = none
    int     instrument = 0;     // 1-based, 0 = none
    int     volume = 0;         // volume column byte: 0x10 + 0..64 sets the volume, 0 = none
    int     effect = 0;         // effect number (0x0-0x23)
    int     param = 0;          // effect parameter
};

struct XmPattern {
                XmPattern( int rowCount, int channelCount );
    XmCell &    At( int row, int channel ) { return cells[row * channels + channel]; }

    int         rows;           // rows in the pattern
    int         channels;       // cells per row
    std::vector<XmCell> cells;  // row-major
};

// A volume or panning envelope: up to 12 points of (tick, value 0..64).
struct XmEnvelope {
    std::vector<std::pair<int, int>> points;   // ticks from the note start, value
    int     sustain = -1;       // point held until key off, -1 none
    int     loopStart = -1;     // loop between two points, -1 none
    int     loopEnd = -1;
};

struct XmSample {
    std::string         name;
    std::vector<int16_t> data;      // the waveform, full 16-bit scale
    bool    sixteenBit = true;      // stored as 16-bit, else the top 8 bits
    int     loopStart = 0;          // frames
    int     loopLength = 0;         // frames, 0 = one-shot
    bool    pingPong = false;       // loop back and forth
    int     volume = 64;            // default volume 0..64
    int     finetune = 0;           // -128..127, 1/128 semitone
    int     panning = 128;          // 0 left .. 255 right
    int     relativeNote = 0;       // semitones added to every note
};

struct XmInstrument {
    std::string name;
    XmSample    sample;             // one sample, played for every note
    XmEnvelope  volumeEnvelope;     // empty: no envelope
    int     fadeout = 0;            // volume lost per tick after key off, of 65536
    int     vibratoType = 0;        // auto-vibrato: 0 sine
    int     vibratoSweep = 0;       // ticks to full depth
    int     vibratoDepth = 0;       // 1/16 semitone
    int     vibratoRate = 0;        // 1/256 of a cycle per tick
};

struct XmModule {
    std::string name;               // at most 20 characters
    int     channels = 0;
    int     speed = 6;              // ticks per row
    int     bpm = 125;              // 2500 / bpm ms per tick
    int     restart = 0;            // restart position
    std::vector<int>            orders;         // pattern number per song position
    std::vector<XmPattern>      patterns;
    std::vector<XmInstrument>   instruments;
};

// The module as the bytes of an XM 1.04 file (linear frequency table).
std::string EncodeXm( const XmModule &module );
