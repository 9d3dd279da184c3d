// The capture's command line:
// orbivolta-capture [--fps N] [--size WxH] [--frame N | --at MS | --until MS] OUTPUT.
#pragma once

#include <string>

enum class OutputKind {
    Folder,                             // numbered PNG frames, sound.wav and frames.txt
    Video,                              // an .mp4 made by ffmpeg
    Picture,                            // one .png, the frame of --frame or --at
};

struct CaptureOptions {
    int         fps = 60;               // frames per second of the virtual clock, 1..1000
    long        frame = -1;             // the one frame to write, -1 for all
    long        atMs = -1;              // or the frame at this time, ms; -1 when not given
    long        untilMs = -1;           // the last frame at or before this time, ms; -1: the last scene
    int         width = 256;            // px of every frame written: the picture scaled into it
    int         height = 256;           // px
    std::string output;
    OutputKind  kind = OutputKind::Folder;
    bool        help = false;           // print the usage and end
    bool        version = false;        // print the release's number and end
};

// False with the reason in problem when the arguments do not make a capture. They follow the
// rules of src/base/CommandLine.h: --help and --version end the parsing, and need no OUTPUT.
bool        ParseCaptureOptions( int argc, char **argv, CaptureOptions &options, std::string &problem );
// The lines that explain the command line.
const char *CaptureUsage();
