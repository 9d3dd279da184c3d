// The child-process runner the tests rely on: what a child inherits, and a program that
// cannot start.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/Process.h"

namespace {

// The descriptors the shell holds open, one number a line.
ProcessResult ListDescriptors() {
    return RunProcess( { "/bin/sh", "-c", "for fd in /proc/$$/fd/*; do echo ${fd##*/}; done" }, ProcessOptions() );
}

}  // namespace

// Runs go on in parallel (the capture tests start several at once): a child started while
// another run waits on its pipes holds none of them, or that run would see the end of its
// output only when this child ends.
TEST( ProcessRunner, ChildHoldsNoPipeOfAnotherRun ) {
    const ProcessResult alone = ListDescriptors();
    ASSERT_EQ( alone.exitCode, 0 ) << alone.err;
    ASSERT_FALSE( alone.out.empty() );

    std::thread other( [] { RunProcess( { "/bin/sh", "-c", "sleep 1" }, ProcessOptions() ); } );
    std::this_thread::sleep_for( std::chrono::milliseconds( 300 ) );
    const ProcessResult beside = ListDescriptors();
    other.join();
    EXPECT_EQ( beside.out, alone.out );
}

// A program that cannot be started is told as such, with no child to signal or wait for.
TEST( ProcessRunner, ProgramThatCannotStartIsToldNotRun ) {
    ProcessOptions options;
    options.sigtermAfterMs = 0;
    options.timeoutMs = 1000;
    const ProcessResult missing = RunProcess( { "/nonexistent/program" }, options );
    EXPECT_EQ( missing.exitCode, -1 );
    EXPECT_EQ( missing.signal, 0 );
    EXPECT_FALSE( missing.timedOut );
    EXPECT_NE( missing.err.find( "cannot start /nonexistent/program" ), std::string::npos ) << missing.err;

    options.workingDirectory = "/nonexistent/folder";
    const ProcessResult nowhere = RunProcess( { "/bin/true" }, options );
    EXPECT_EQ( nowhere.exitCode, -1 );
    EXPECT_NE( nowhere.err.find( "in /nonexistent/folder" ), std::string::npos ) << nowhere.err;
}
