// The demo's command line: orbivolta [OPTION]... Every default is the plain demo: a window of
// the automatic size, unpaced frames, the scenes on the mixer's position, sound on the device.
// The parsing takes nothing from the heap: the demo's run releases nothing through the tracker.
#pragma once

#include <cstddef>

enum class SyncSource {
    Mixer,                              // the position the mixer has reached
    Heard,                              // the position of the sound heard at the frame's moment
};

struct DemoOptions {
    int         scale = 0;              // window size in multiples of the display, 0 for automatic
    bool        fullscreen = false;     // start in fullscreen
    bool        paced = false;          // at most one presented frame per display refresh
    SyncSource  sync = SyncSource::Mixer;
    int         avOffsetMs = 0;         // extra output latency to correct for, ms
    bool        noSound = false;        // the music runs silently on the clock, no device
    const char *tracePath = nullptr;    // one line per frame to this file (in argv); null for none
    bool        help = false;           // print the usage and end
    bool        version = false;        // print the release's number and end
};

// False with the reason in problem (cut to problemSize, terminated) when the arguments are
// not a command line of the demo, read by the rules of src/base/CommandLine.h. --help and --version end the parsing: what follows the first
// of them is not looked at.
bool        ParseDemoOptions( int argc, char **argv, DemoOptions &options, char *problem, size_t problemSize );
// The settings the environment gives before the command line, which overrides them:
// ORBIVOLTA_AV_OFFSET, the extra output latency in ms as --av-offset takes it. False with the
// reason in problem when a value does not fit.
bool        ReadDemoEnvironment( DemoOptions &options, char *problem, size_t problemSize );
// The lines that explain the command line.
const char *DemoUsage();
