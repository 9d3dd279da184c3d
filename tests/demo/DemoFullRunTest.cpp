// The whole demo with its real data, headless, from the first scene to the last: about two
// minutes and a quarter.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <regex>
#include <string>

#include "support/Process.h"

TEST( DemoFullRun, TheWholeDemoRunsToItsEndByItself ) {
    const std::string folder = MakeTempDir( "full-run" );
    std::filesystem::copy_file( std::string( ORBIVOLTA_BINARY_DIR ) + "/data.pak", folder + "/data.pak" );
    ProcessOptions options;
    options.workingDirectory = folder;
    options.environment = { "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy" };
    options.timeoutMs = 300000;
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult result = RunProcess( { std::string( ORBIVOLTA_BINARY_DIR ) + "/orbivolta" }, options );
    const double seconds = std::chrono::duration<double>( std::chrono::steady_clock::now() - start ).count();
    RemoveTree( folder );

    EXPECT_FALSE( result.timedOut );
    EXPECT_EQ( result.exitCode, 0 ) << result.err;
    EXPECT_TRUE( std::regex_match( result.out, std::regex( "^Orbivolta  \\[average FPS=[0-9]+\\]\n$" ) ) ) << result.out;
    EXPECT_EQ( result.err, "" );
    // The last scene begins after the positions before it, as long as their rows and tempi make
    // them in the song of data.pak.
    const double songSeconds = 145.9;
    EXPECT_NEAR( seconds, songSeconds, 3.0 );
    std::cout << "[ length   ] " << seconds << " s, " << result.out;
}
