// A WAV file of 16-bit stereo PCM written as the sound comes; the sizes in its header are
// filled in when it is closed.
#pragma once

#include <SDL.h>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class WavFile {
public:
                WavFile() = default;
                ~WavFile();
                WavFile( const WavFile & ) = delete;
    WavFile &   operator=( const WavFile & ) = delete;

    // Throws Error when the file cannot be written.
    void        Open( const std::string &path, int rate );
    void        Append( const std::vector<Uint8> &bytes );
    void        Close();

    std::string path;
    FILE *      file = nullptr;         // owned; none before Open and after Close
    int         rate = 0;               // sample frames per second
    uint32_t    dataBytes = 0;          // bytes of samples written
};
