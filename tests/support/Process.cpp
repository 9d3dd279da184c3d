#include "support/Process.h"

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
#include <sys/resource.h>  // setrlimit in the child, the child's peak memory from wait4
#include <sys/wait.h>
#include <unistd.h>

namespace {

void ApplyEnvironment( const std::vector<std::string> &environment ) {
    for ( const std::string &entry : environment ) {
        const size_t equals = entry.find( '=' );
        const std::string name = entry.substr( 0, equals );
        if ( equals == std::string::npos || equals + 1 == entry.size() ) {
            unsetenv( name.c_str() );
        } else {
            setenv( name.c_str(), entry.c_str() + equals + 1, 1 );
        }
    }
}

char **ArgvOf( const std::vector<std::string> &argv, std::vector<char *> &args ) {
    for ( const std::string &arg : argv ) {
        args.push_back( const_cast<char *>( arg.c_str() ) );
    }
    args.push_back( nullptr );
    return args.data();
}

// VmRSS of a running process, kB, or -1.
long ResidentKb( pid_t pid ) {
    std::ifstream status( "/proc/" + std::to_string( pid ) + "/status" );
    std::string line;
    while ( std::getline( status, line ) ) {
        if ( line.rfind( "VmRSS:", 0 ) == 0 ) {
            return std::stol( line.substr( 6 ) );
        }
    }
    return -1;
}

long long NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>( steady_clock::now().time_since_epoch() ).count();
}

}  // namespace

ProcessResult RunProcess( const std::vector<std::string> &argv, const ProcessOptions &options ) {
    ProcessResult result;
    int outPipe[2];
    int errPipe[2];
    if ( pipe( outPipe ) != 0 || pipe( errPipe ) != 0 ) {
        return result;
    }
    const pid_t child = fork();
    if ( child == 0 ) {
        dup2( outPipe[1], 1 );
        dup2( errPipe[1], 2 );
        close( outPipe[0] );
        close( errPipe[0] );
        close( outPipe[1] );
        close( errPipe[1] );
        const int devNull = open( "/dev/null", O_RDONLY );
        dup2( devNull, 0 );
        if ( chdir( options.workingDirectory.c_str() ) != 0 ) {
            _exit( 126 );
        }
        ApplyEnvironment( options.environment );
        if ( options.addressSpaceLimit > 0 ) {
            const rlimit limit = { static_cast<rlim_t>( options.addressSpaceLimit ), static_cast<rlim_t>( options.addressSpaceLimit ) };
            setrlimit( RLIMIT_AS, &limit );
        }
        std::vector<char *> args;
        execv( argv[0].c_str(), ArgvOf( argv, args ) );
        _exit( 127 );
    }
    close( outPipe[1] );
    close( errPipe[1] );

    const long long start = NowMs();
    bool termSent = false;
    bool killSent = false;
    pollfd fds[2] = { { outPipe[0], POLLIN, 0 }, { errPipe[0], POLLIN, 0 } };
    int open = 2;
    const std::string watchedFile =
        options.sigtermOnFile.empty() ? std::string() : options.workingDirectory + "/" + options.sigtermOnFile;
    const int pollMs = watchedFile.empty() ? 20 : 1;
    long long nextSample = options.sampleRssEveryMs;
    // SIGTERM when its time or its file has come, SIGKILL at the time-out, and the RSS samples.
    const auto timers = [&]() {
        const long long now = NowMs() - start;
        if ( options.sampleRssEveryMs > 0 && now >= nextSample ) {
            result.rssSamplesKb.push_back( ResidentKb( child ) );
            nextSample += options.sampleRssEveryMs;
        }
        const bool termDue = ( options.sigtermAfterMs >= 0 && now >= options.sigtermAfterMs ) ||
                             ( !watchedFile.empty() && access( watchedFile.c_str(), F_OK ) == 0 );
        if ( !termSent && termDue ) {
            kill( child, options.stopSignal );
            termSent = true;
        }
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
            if ( fds[i].fd < 0 || ( fds[i].revents & ( POLLIN | POLLHUP | POLLERR ) ) == 0 ) {
                continue;
            }
            char chunk[4096];
            const ssize_t got = read( fds[i].fd, chunk, sizeof( chunk ) );
            if ( got > 0 ) {
                ( i == 0 ? result.out : result.err ).append( chunk, static_cast<size_t>( got ) );
            } else {
                close( fds[i].fd );
                fds[i].fd = -1;
                open--;
            }
        }
    }
    int status = 0;
    // The pipes can close before the child ends (a daemonised grandchild); keep the timeouts.
    for ( ;; ) {
        rusage usage = {};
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

int StartBackground( const std::vector<std::string> &argv, const std::vector<std::string> &environment ) {
    const pid_t child = fork();
    if ( child == 0 ) {
        const int devNull = open( "/dev/null", O_RDWR );
        dup2( devNull, 0 );
        dup2( devNull, 1 );
        dup2( devNull, 2 );
        ApplyEnvironment( environment );
        std::vector<char *> args;
        execvp( argv[0].c_str(), ArgvOf( argv, args ) );
        _exit( 127 );
    }
    return child;
}

void StopBackground( int pid ) {
    if ( pid <= 0 ) {
        return;
    }
    kill( pid, SIGTERM );
    int status = 0;
    for ( int waited = 0; waitpid( pid, &status, WNOHANG ) == 0; waited += 10 ) {
        if ( waited == 3000 ) {
            kill( pid, SIGKILL );
        }
        usleep( 10000 );
    }
}

std::string MakeTempDir( const char *tag ) {
    std::string pattern = ( std::filesystem::temp_directory_path() / ( std::string( "orbivolta-" ) + tag + "-XXXXXX" ) ).string();
    std::vector<char> buffer( pattern.begin(), pattern.end() );
    buffer.push_back( '\0' );
    const char *made = mkdtemp( buffer.data() );
    return made != nullptr ? std::string( made ) : std::string();
}

void RemoveTree( const std::string &path ) {
    std::error_code ignored;
    std::filesystem::remove_all( path, ignored );
}

std::string ReadFile( const std::string &path ) {
    std::ifstream file( path, std::ios::binary );
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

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
