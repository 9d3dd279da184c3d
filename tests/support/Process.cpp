/*
 * Starts child processes with posix_spawn and collects what they leave behind, beside a few
 * helpers for files and memory figures. RunProcess blocks: it drains both output pipes until they
 * close, then polls for the child's end, and runs the same timers in both phases so that signals
 * and the time-out hold throughout. StartBackground returns at once with a pid, which the caller
 * must hand to StopBackground to have the child ended and reaped. Both ways of starting build the
 * child's environment with EnvironmentWith and its argument arrays with PointersTo.
 */
#include "support/Process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <spawn.h>
#include <sys/resource.h>  // the child's peak memory from wait4
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Ours with the entries on top: "NAME=value" sets, "NAME=" unsets.
std::vector<std::string> EnvironmentWith( const std::vector<std::string> &entries ) {
    // Each entry first removes the lines of the same name, so the child sees no second value and a
    // later entry wins over an earlier one. "LANG=C" drops what starts with "LANG=" and is then
    // added; "LANG=" and a bare "LANG" only drop.
    std::vector<std::string> environment;
    for ( char **entry = environ; *entry != nullptr; entry++ ) {
        environment.push_back( *entry );
    }
    for ( const std::string &entry : entries ) {
        const size_t equals = entry.find( '=' );
        const std::string prefix = entry.substr( 0, equals ) + "=";
        environment.erase( std::remove_if( environment.begin(), environment.end(),
                                           [&]( const std::string &line ) { return line.rfind( prefix, 0 ) == 0; } ),
                           environment.end() );
        if ( equals != std::string::npos && equals + 1 < entry.size() ) {
            environment.push_back( entry );
        }
    }
    return environment;
}

// The null-terminated array execve takes, pointing into words.
std::vector<char *> PointersTo( const std::vector<std::string> &words ) {
    // The pointers hold only while words lives unchanged. The callers pass the array as a
    // temporary, which lasts until the spawn call has returned.
    std::vector<char *> pointers;
    for ( const std::string &word : words ) {
        pointers.push_back( const_cast<char *>( word.c_str() ) );
    }
    pointers.push_back( nullptr );
    return pointers;
}

// The file actions of one child, freed with it.
class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init( &actions ); }
    ~SpawnActions() { posix_spawn_file_actions_destroy( &actions ); }
    // A copy would destroy the same file actions twice.
    SpawnActions( const SpawnActions & ) = delete;
    SpawnActions &operator=( const SpawnActions & ) = delete;

    posix_spawn_file_actions_t actions;
};

// VmRSS of a running process, kB, or -1.
long ResidentKb( pid_t pid ) {
    // A child that has ended but is not yet reaped has no VmRSS line, so a late sample can be -1.
    std::ifstream status( "/proc/" + std::to_string( pid ) + "/status" );
    std::string line;
    while ( std::getline( status, line ) ) {
        if ( line.rfind( "VmRSS:", 0 ) == 0 ) {
            // stol skips the blanks before the number and stops at the unit after it.
            return std::stol( line.substr( 6 ) );
        }
    }
    return -1;
}

// The steady clock keeps the time-outs right when the system's time is changed.
long long NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>( steady_clock::now().time_since_epoch() ).count();
}

}  // namespace

ProcessResult RunProcess( const std::vector<std::string> &argv, const ProcessOptions &options ) {
    ProcessResult result;
    // Close-on-exec, so that a child started meanwhile on another thread holds no end of them
    // (a write end held there would keep this run from seeing the end of its output).
    int outPipe[2];
    int errPipe[2];
    if ( pipe2( outPipe, O_CLOEXEC ) != 0 ) {
        result.err = std::string( "cannot make a pipe: " ) + strerror( errno );
        return result;
    }
    if ( pipe2( errPipe, O_CLOEXEC ) != 0 ) {
        result.err = std::string( "cannot make a pipe: " ) + strerror( errno );
        close( outPipe[0] );
        close( outPipe[1] );
        return result;
    }
    std::vector<std::string> words;
    if ( options.addressSpaceLimit > 0 ) {
        // util-linux's prlimit sets the limit on itself and becomes the program.
        const std::string limit = std::to_string( options.addressSpaceLimit );
        words = { "/usr/bin/prlimit", "--as=" + limit + ":" + limit, "--" };
    }
    words.insert( words.end(), argv.begin(), argv.end() );
    const std::vector<std::string> environment = EnvironmentWith( options.environment );
    SpawnActions spawn;
    // The copies made by dup2 lose the close-on-exec flag, so the child keeps its ends as
    // descriptors 1 and 2 while the original pipe descriptors close at exec.
    posix_spawn_file_actions_adddup2( &spawn.actions, outPipe[1], STDOUT_FILENO );
    posix_spawn_file_actions_adddup2( &spawn.actions, errPipe[1], STDERR_FILENO );
    posix_spawn_file_actions_addopen( &spawn.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0 );
    // The folder changes before the program is started, so a relative path with a slash in argv[0]
    // counts from workingDirectory.
    posix_spawn_file_actions_addchdir_np( &spawn.actions, options.workingDirectory.c_str() );
    pid_t child = -1;
    const int spawnError = posix_spawn( &child, words[0].c_str(), &spawn.actions, nullptr,
                                        PointersTo( words ).data(), PointersTo( environment ).data() );
    // Our own copies of the write ends must go, or the reads below would never meet the end of the
    // output.
    close( outPipe[1] );
    close( errPipe[1] );
    if ( spawnError != 0 ) {
        close( outPipe[0] );
        close( errPipe[0] );
        result.err = "cannot start " + words[0] + " in " + options.workingDirectory + ": " + strerror( spawnError );
        return result;
    }

    const long long start = NowMs();
    bool termSent = false;
    bool killSent = false;
    pollfd fds[2] = { { outPipe[0], POLLIN, 0 }, { errPipe[0], POLLIN, 0 } };
    int open = 2;
    const std::string watchedFile =
        options.sigtermOnFile.empty() ? std::string() : options.workingDirectory + "/" + options.sigtermOnFile;
    // A watched file is looked for about every millisecond, so that the signal follows soon after
    // the file appears.
    const int pollMs = watchedFile.empty() ? 20 : 1;
    // The first sample falls after one full interval: with 100 they are due at 100, 200, 300 ms.
    long long nextSample = options.sampleRssEveryMs;
    // SIGTERM when its time or its file has come, SIGKILL at the time-out, and the RSS samples.
    const auto timers = [&]() {
        const long long now = NowMs() - start;
        if ( options.sampleRssEveryMs > 0 && now >= nextSample ) {
            result.rssSamplesKb.push_back( ResidentKb( child ) );
            // Counting on from the due time, not from now, keeps late samples from shifting the
            // ones after them.
            nextSample += options.sampleRssEveryMs;
        }
        const bool termDue = ( options.sigtermAfterMs >= 0 && now >= options.sigtermAfterMs ) ||
                             ( !watchedFile.empty() && access( watchedFile.c_str(), F_OK ) == 0 );
        // The stop signal goes out once, though its condition stays true on later passes.
        if ( !termSent && termDue ) {
            kill( child, options.stopSignal );
            termSent = true;
        }
        // The kill does not leave the loop: what the child had already written is still read, and
        // the child is still reaped below.
        if ( !killSent && now >= options.timeoutMs ) {
            kill( child, SIGKILL );
            killSent = true;
            result.timedOut = true;
        }
    };
    while ( open > 0 ) {
        timers();
        if ( poll( fds, 2, pollMs ) < 0 && errno != EINTR ) {
            break;
        }
        for ( int i = 0; i < 2; i++ ) {
            // A closed pipe can report POLLHUP without POLLIN; it has to be read all the same,
            // since the read that returns 0 is what closes our end.
            if ( fds[i].fd < 0 || ( fds[i].revents & ( POLLIN | POLLHUP | POLLERR ) ) == 0 ) {
                continue;
            }
            char chunk[4096];
            const ssize_t got = read( fds[i].fd, chunk, sizeof( chunk ) );
            if ( got > 0 ) {
                ( i == 0 ? result.out : result.err ).append( chunk, static_cast<size_t>( got ) );
            } else {
                close( fds[i].fd );
                // poll skips a negative descriptor, so the other pipe can be waited on alone.
                fds[i].fd = -1;
                open--;
            }
        }
    }
    int status = 0;
    // The pipes can close before the child ends (a daemonised grandchild); keep the timeouts.
    for ( ;; ) {
        rusage usage = {};
        // WNOHANG keeps the timers running while we wait, and wait4 gives the usage of this child
        // rather than of all children so far.
        const pid_t done = wait4( child, &status, WNOHANG, &usage );
        if ( done == child ) {
            result.peakRssKb = usage.ru_maxrss;
            break;
        }
        timers();
        usleep( 10000 );
    }
    if ( WIFEXITED( status ) ) {
        result.exitCode = WEXITSTATUS( status );
    } else if ( WIFSIGNALED( status ) ) {
        result.signal = WTERMSIG( status );
    }
    return result;
}

// Returns the child's pid, or 0 when it could not be started. Unlike RunProcess, it looks a bare
// program name up in PATH.
int StartBackground( const std::vector<std::string> &argv, const std::vector<std::string> &environment ) {
    const std::vector<std::string> childEnvironment = EnvironmentWith( environment );
    SpawnActions spawn;
    for ( int fd : { STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO } ) {
        posix_spawn_file_actions_addopen( &spawn.actions, fd, "/dev/null", O_RDWR, 0 );
    }
    pid_t child = 0;
    if ( posix_spawnp( &child, argv[0].c_str(), &spawn.actions, nullptr, PointersTo( argv ).data(),
                       PointersTo( childEnvironment ).data() ) != 0 ) {
        return 0;
    }
    return child;
}

void StopBackground( int pid ) {
    // The 0 of a failed start must stop here: kill with pid 0 would signal our own process group,
    // the test included.
    if ( pid <= 0 ) {
        return;
    }
    kill( pid, SIGTERM );
    int status = 0;
    // waitpid gives 0 while the child runs; its pid once reaped, or -1 on an error, ends the loop.
    for ( int waited = 0; waitpid( pid, &status, WNOHANG ) == 0; waited += 10 ) {
        // waited grows in steps of 10 and meets 3000 exactly once, so SIGKILL is sent once, after
        // about three seconds.
        if ( waited == 3000 ) {
            kill( pid, SIGKILL );
        }
        usleep( 10000 );
    }
}

std::string MakeTempDir( const char *tag ) {
    std::string pattern = ( std::filesystem::temp_directory_path() / ( std::string( "orbivolta-" ) + tag + "-XXXXXX" ) ).string();
    // mkdtemp writes the folder's name over the six X's, so it needs a buffer it may change. The
    // result is empty when it fails.
    std::vector<char> buffer( pattern.begin(), pattern.end() );
    buffer.push_back( '\0' );
    const char *made = mkdtemp( buffer.data() );
    return made != nullptr ? std::string( made ) : std::string();
}

void RemoveTree( const std::string &path ) {
    // With an error code to fill, remove_all reports a failure there instead of throwing, so a
    // clean-up does not fail a test.
    std::error_code ignored;
    std::filesystem::remove_all( path, ignored );
}

// A file that cannot be opened reads as "", the same as an empty one.
std::string ReadFile( const std::string &path ) {
    std::ifstream file( path, std::ios::binary );
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// The peak never falls during the process's life, so a new request shows only when it passes what
// was mapped before.
long long PeakMappedKb() {
    std::ifstream status( "/proc/self/status" );
    std::string line;
    while ( std::getline( status, line ) ) {
        if ( line.rfind( "VmPeak:", 0 ) == 0 ) {
            return std::stoll( line.substr( 7 ) );
        }
    }
    return -1;
}

bool FileExists( const std::string &path ) {
    return std::filesystem::exists( path );
}
