// A folder to run orbivolta-capture in: the build's data.pak, and the short test module as
// data/zik.xm, which the demo reads in place of the archive's own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Process.h"

extern const std::string capturePath;
extern const std::string buildDataPak;

// One line of a folder capture's frames.txt.
struct CapturedFrame {
    long        frame;
    unsigned    timeMs;
    int         position;
    int         row;
};

class CaptureFolder : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // orbivolta-capture with these arguments, in the folder (or a folder under it).
    ProcessResult Capture( const std::vector<std::string> &arguments, const std::vector<std::string> &environment = {},
                           const std::string &subfolder = "" );
    std::vector<CapturedFrame> ReadIndex( const std::string &output );
    // The names in a folder, sorted.
    std::vector<std::string> Listing( const std::string &output );

    std::string folder;
    std::string modulePath;             // the short module, data/zik.xm
    bool        shortModule = true;     // false: the archive's own module plays
};

// When frame n happens, ms, and the sample frames mixed up to a time: the capture's clock.
unsigned    FrameTime( long frame, int fps );
long        SamplesAt( unsigned ms );
