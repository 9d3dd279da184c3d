// Runs a program as a child process for the tests that meet the demo as a user does.
#pragma once

#include <csignal>
#include <string>
#include <vector>

struct ProcessResult {
    std::string out;            // standard output
    std::string err;            // standard error
    int         exitCode = -1;  // exit status, or -1 when killed by a signal
    int         signal = 0;     // the signal that ended it, 0 when it exited
    bool        timedOut = false;
    long        peakRssKb = 0;  // the most resident memory the child held, kB
    std::vector<long> rssSamplesKb; // its resident memory every sampleRssEveryMs, kB
};

struct ProcessOptions {
    std::string                 workingDirectory = ".";
    std::vector<std::string>    environment;            // "NAME=value" set on top of ours; "NAME=" unsets
    int                         sigtermAfterMs = -1;    // send SIGTERM after this long, -1 never
    int                         stopSignal = SIGTERM;   // what sigtermAfterMs and sigtermOnFile send
    std::string                 sigtermOnFile;          // or once this file exists (relative to workingDirectory)
    int                         timeoutMs = 60000;      // then SIGKILL, and timedOut is set
    long long                   addressSpaceLimit = 0;  // bytes of address space the child may map, 0 no limit
    int                         sampleRssEveryMs = 0;   // 0: no samples
};

ProcessResult RunProcess( const std::vector<std::string> &argv, const ProcessOptions &options );

// A program left running beside the test (a display server, a key held down): started with the
// environment on top of ours and its output thrown away, ended with SIGTERM (then SIGKILL) and reaped.
int  StartBackground( const std::vector<std::string> &argv, const std::vector<std::string> &environment );
void StopBackground( int pid );

// A fresh, empty folder under the system's temporary folder.
std::string MakeTempDir( const char *tag );
void RemoveTree( const std::string &path );
std::string ReadFile( const std::string &path );
// This process's peak of mapped memory, kB: a buffer asked for on a header's word shows here even
// when its pages are never touched.
long long PeakMappedKb();
bool FileExists( const std::string &path );
