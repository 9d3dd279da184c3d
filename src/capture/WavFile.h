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
    // Throws Error when the file cannot be written, or would hold more than a WAV header can count.
    void        Append( const std::vector<Uint8> &bytes );
    // The header counts the samples written; throws Error when the file is incomplete.
    void        Close();
    // Closed as it is, for a file about to be removed.
    void        Discard();

    std::string path;
    FILE *      file = nullptr;         // owned; none before Open and after Close
    int         rate = 0;               // sample frames per second
    uint32_t    dataBytes = 0;          // bytes of samples written
};
