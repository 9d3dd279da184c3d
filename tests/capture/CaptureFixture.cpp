/*
 * Runs the capture program as a child process in a new temporary folder and reads back what it
 * wrote there. SetUp fills the folder, Capture runs in it, and ReadIndex and Listing take output
 * names relative to it, even after a run in a subfolder. The two free functions work out frame
 * times and sample counts in whole numbers, so that tests can compare exact values.
 */
#include "CaptureFixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

const std::string capturePath = std::string( ORBIVOLTA_BINARY_DIR ) + "/orbivolta-capture";
const std::string buildDataPak = std::string( ORBIVOLTA_BINARY_DIR ) + "/data.pak";

void CaptureFolder::SetUp() {
    folder = MakeTempDir( "capture" );
    std::filesystem::create_symlink( buildDataPak, folder + "/data.pak" );
    // A derived class that wants the archive's module clears shortModule in its constructor,
    // because SetUp runs before the test body.
    if ( shortModule ) {
        std::filesystem::create_directory( folder + "/data" );
        modulePath = folder + "/data/zik.xm";
        const ProcessResult made = RunProcess( { DATAGEN_PATH, "--short-module", modulePath }, ProcessOptions() );
        ASSERT_EQ( made.exitCode, 0 ) << made.err;
    }
}

void CaptureFolder::TearDown() {
    RemoveTree( folder );
}

ProcessResult CaptureFolder::Capture( const std::vector<std::string> &arguments,
                                      const std::vector<std::string> &environment, const std::string &subfolder ) {
    std::vector<std::string> argv = { capturePath };
    argv.insert( argv.end(), arguments.begin(), arguments.end() );
    ProcessOptions options;
    options.workingDirectory = subfolder.empty() ? folder : folder + "/" + subfolder;
    options.environment = environment;
    options.timeoutMs = 180000;
    return RunProcess( argv, options );
}

std::vector<CapturedFrame> CaptureFolder::ReadIndex( const std::string &output ) {
    std::vector<CapturedFrame> frames;
    // An index that cannot be opened yields an empty list, not an error.
    std::ifstream index( folder + "/" + output + "/frames.txt" );
    std::string line;
    while ( std::getline( index, line ) ) {
        if ( line.empty() || line[0] == '#' ) {
            continue;
        }
        CapturedFrame frame{};
        std::istringstream( line ) >> frame.frame >> frame.timeMs >> frame.position >> frame.row;
        frames.push_back( frame );
    }
    return frames;
}

std::vector<std::string> CaptureFolder::Listing( const std::string &output ) {
    std::vector<std::string> names;
    for ( const auto &entry : std::filesystem::directory_iterator( folder + "/" + output ) ) {
        names.push_back( entry.path().filename().string() );
    }
    // Directory order is unspecified, so listings can be compared only once sorted.
    std::sort( names.begin(), names.end() );
    return names;
}

unsigned FrameTime( long frame, int fps ) {
    // Rounds down: frame 5 at 60 fps is at 5000 / 60 = 83 ms.
    return static_cast<unsigned>( static_cast<long long>( frame ) * 1000 / fps );
}

long SamplesAt( unsigned ms ) {
    // Rounds down too: 83 ms is 3660 sample frames.
    return static_cast<long>( static_cast<long long>( ms ) * 44100 / 1000 );
}
