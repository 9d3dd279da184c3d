// The one set of sound settings of every program that plays the demo's music: the demo, the
// capture program and the tests.
#pragma once

#include <SDL.h>

struct SoundSettings {
    int         rate;                   // sample frames per second asked of the device and the mixer
    unsigned    bits;                   // per sample: 16 asks for signed 16-bit, anything else 8-bit
    Uint16      deviceFrames;           // sample frames per device buffer
    int         soundEffectVoices;      // the mixer's voices beside the module's own
    bool        interpolate;            // the mixer interpolates between sample points
};

// 44100 Hz, 16 bits, 4096-frame device buffers (about 93 ms), 4 effect voices, no interpolation.
constexpr SoundSettings demoSound = { 44100, 16, 4096, 4, false };

// Bytes of one sample frame of the mixer's output, 16-bit stereo.
constexpr int demoFrameBytes = 4;
