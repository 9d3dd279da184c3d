#include "capture/FfmpegVideo.h"

#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>       // waiting for the pipes to take more
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "diag/Error.h"

namespace {

// ffmpeg reads the frames from descriptor 3 and the sound from 4; its standard input stays free.
const int videoInput = 3;
const int soundInput = 4;
const int framesKeptWaiting = 2;        // frames pending before the capture waits for ffmpeg
// Frames held in memory at most while ffmpeg takes only sound, unless it takes no frame for a
// whole wait: it then reads its inputs one after the other while it starts.
const int framesHeldAtMost = 8;
const int pumpWaitMs = 1000;
const int pipeBytes = 1 << 20;

// ffmpeg's full path from PATH, or "" when it is not there.
std::string FindOnPath( const char *name ) {
    const char *path = getenv( "PATH" );
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while ( start <= folders.size() ) {
        size_t end = folders.find( ':', start );
        if ( end == std::string::npos ) {
            end = folders.size();
        }
        const std::string folder = end > start ? folders.substr( start, end - start ) : ".";
        const std::string candidate = folder + "/" + name;
        if ( access( candidate.c_str(), X_OK ) == 0 ) {
            return candidate;
        }
        start = end + 1;
    }
    return "";
}

void AppendBytes( std::string &pending, size_t &sent, const void *bytes, size_t count ) {
    // Drop what the pipe has taken before the buffer grows.
    if ( sent > 0 ) {
        pending.erase( 0, sent );
        sent = 0;
    }
    pending.append( static_cast<const char *>( bytes ), count );
}

}  // namespace

FfmpegVideo::~FfmpegVideo() {
    if ( !finished ) {
        Stop();
        remove( path.c_str() );
    }
}

void FfmpegVideo::Open( const std::string &outputPath, int fps, int width, int height, int sampleRate ) {
    path = outputPath;
    program = FindOnPath( "ffmpeg" );
    if ( program.empty() ) {
        finished = true;
        throw Error( "Cannot make '%s': ffmpeg is not on PATH (Debian's package ffmpeg provides it; "
                     "a folder as OUTPUT needs no ffmpeg)", path.c_str() );
    }
    FILE *file = fopen( path.c_str(), "wb" );
    if ( file == nullptr ) {
        finished = true;
        throw Error( "Cannot write '%s': %s", path.c_str(), strerror( errno ) );
    }
    fclose( file );

    frameBytes = static_cast<size_t>( width ) * height * 3;
    const std::string size = std::to_string( width ) + "x" + std::to_string( height );
    arguments = {
        "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
        // Both inputs say all there is to know of them: ffmpeg reads no more of either than it
        // must before it starts.
        "-f", "rawvideo", "-pixel_format", "rgb24", "-video_size", size, "-framerate", std::to_string( fps ),
        "-probesize", "32", "-analyzeduration", "0",
        "-thread_queue_size", "64", "-i", "pipe:" + std::to_string( videoInput ),
        "-f", "s16le", "-sample_rate", std::to_string( sampleRate ), "-channels", "2",
        "-probesize", "32", "-analyzeduration", "0",
        "-thread_queue_size", "64", "-i", "pipe:" + std::to_string( soundInput ),
        // RGB to limited-range YUV by BT.709's matrix, and said so in the stream: players take an
        // HD picture for BT.709, and without tags guess the matrix by the picture's size.
        "-vf", "scale=out_color_matrix=bt709:out_range=tv:flags=accurate_rnd,format=yuv420p",
        "-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p",
        "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv",
        "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart", path,
    };
}

void FfmpegVideo::WriteFrame( const std::vector<uint8_t> &rgb ) {
    if ( child < 0 ) {
        Launch();
    }
    AppendBytes( video.pending, video.sent, rgb.data(), rgb.size() );
    Pump( framesKeptWaiting * frameBytes, SIZE_MAX );
}

void FfmpegVideo::WriteSound( const std::vector<Uint8> &bytes ) {
    if ( child < 0 ) {
        Launch();
    }
    AppendBytes( sound.pending, sound.sent, bytes.data(), bytes.size() );
    Pump( framesKeptWaiting * frameBytes, SIZE_MAX );
}

void FfmpegVideo::Finish() {
    if ( child < 0 ) {
        Launch();
    }
    // The sound ends first: ffmpeg may be reading the sound input to the end while the frames
    // wait in their pipe (it reads its inputs one after the other while it starts, and a short
    // capture of large frames fills the video pipe before that is over).
    Pump( SIZE_MAX, 0 );
    close( sound.fd );
    sound.fd = -1;
    Pump( 0, 0 );
    close( video.fd );
    video.fd = -1;
    int status = 0;
    waitpid( child, &status, 0 );
    child = -1;
    finished = true;
    if ( !WIFEXITED( status ) || WEXITSTATUS( status ) != 0 ) {
        remove( path.c_str() );
        throw Error( "Cannot make '%s': ffmpeg failed (%s %d)", path.c_str(),
                     WIFEXITED( status ) ? "exit status" : "signal",
                     WIFEXITED( status ) ? WEXITSTATUS( status ) : WTERMSIG( status ) );
    }
}

void FfmpegVideo::Launch() {
    int videoPipe[2];
    int soundPipe[2];
    if ( pipe2( videoPipe, O_CLOEXEC ) != 0 || pipe2( soundPipe, O_CLOEXEC ) != 0 ) {
        throw Error( "Cannot start ffmpeg: %s", strerror( errno ) );
    }
    // A pipe whose reader has gone reports EPIPE instead of ending the capture.
    signal( SIGPIPE, SIG_IGN );
    std::vector<char *> argv;
    for ( std::string &argument : arguments ) {
        argv.push_back( &argument[0] );
    }
    argv.push_back( nullptr );

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init( &actions );
    // A read end may already sit on descriptor 3 or 4; dup2 onto itself would leave it marked
    // to close, so the read ends are first copied away from both.
    const int videoRead = fcntl( videoPipe[0], F_DUPFD_CLOEXEC, soundInput + 1 );
    const int soundRead = fcntl( soundPipe[0], F_DUPFD_CLOEXEC, soundInput + 1 );
    if ( videoRead < 0 || soundRead < 0 ) {
        throw Error( "Cannot start ffmpeg: %s", strerror( errno ) );
    }
    posix_spawn_file_actions_adddup2( &actions, videoRead, videoInput );
    posix_spawn_file_actions_adddup2( &actions, soundRead, soundInput );
    posix_spawn_file_actions_addopen( &actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0 );
    posix_spawn_file_actions_addopen( &actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0 );
    // A group of its own: Ctrl-C on the terminal stops the capture, which then ends the video
    // properly, instead of ffmpeg too in the middle of it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init( &attributes );
    posix_spawnattr_setflags( &attributes, POSIX_SPAWN_SETPGROUP );
    posix_spawnattr_setpgroup( &attributes, 0 );
    const int spawnError = posix_spawn( &child, program.c_str(), &actions, &attributes, argv.data(), environ );
    posix_spawnattr_destroy( &attributes );
    posix_spawn_file_actions_destroy( &actions );
    close( videoRead );
    close( soundRead );
    if ( spawnError != 0 ) {
        child = -1;
        for ( int fd : { videoPipe[0], videoPipe[1], soundPipe[0], soundPipe[1] } ) {
            close( fd );
        }
        throw Error( "Cannot start ffmpeg: %s", strerror( spawnError ) );
    }
    close( videoPipe[0] );
    close( soundPipe[0] );
    video.fd = videoPipe[1];
    sound.fd = soundPipe[1];
    for ( int fd : { video.fd, sound.fd } ) {
        fcntl( fd, F_SETFL, O_NONBLOCK );
        // A larger pipe where the system allows it: fewer waits; the default works too.
        fcntl( fd, F_SETPIPE_SZ, pipeBytes );
    }
}

// ffmpeg reads each input on its own thread once it runs, but may wait on either: the sound is
// never held back behind a frame, whatever a pipe takes is written, and the capture waits only
// while both pipes are full.
void FfmpegVideo::Pump( size_t keepVideo, size_t keepSound ) {
    Feed *feeds[2] = { &video, &sound };
    bool waitedInVain = false;          // the last wait ended with neither pipe taking more
    for ( ;; ) {
        bool wrote = false;
        for ( Feed *feed : feeds ) {
            while ( feed->sent < feed->pending.size() ) {
                const ssize_t n = write( feed->fd, feed->pending.data() + feed->sent, feed->pending.size() - feed->sent );
                if ( n > 0 ) {
                    feed->sent += static_cast<size_t>( n );
                    wrote = true;
                } else if ( n < 0 && errno == EAGAIN ) {
                    break;
                } else if ( n < 0 && errno != EINTR ) {
                    throw Error( "Cannot make '%s': ffmpeg stopped taking data (%s)", path.c_str(), strerror( errno ) );
                }
            }
        }
        const size_t videoBacklog = video.pending.size() - video.sent;
        const size_t soundBacklog = sound.pending.size() - sound.sent;
        if ( videoBacklog <= keepVideo && soundBacklog <= keepSound ) {
            return;
        }
        // With all the sound taken ffmpeg may be waiting for more of it (it reads its inputs one
        // after the other while it starts): the frames then wait in memory, not the capture, up
        // to a few; beyond them the capture waits while ffmpeg goes on taking frames.
        if ( soundBacklog == 0 && keepSound > 0 &&
             ( videoBacklog <= framesHeldAtMost * frameBytes || waitedInVain ) ) {
            return;
        }
        if ( !wrote ) {
            pollfd waiting[2] = { { video.fd, 0, 0 }, { sound.fd, 0, 0 } };
            for ( int i = 0; i < 2; i++ ) {
                if ( feeds[i]->sent < feeds[i]->pending.size() ) {
                    waiting[i].events = POLLOUT;
                }
            }
            waitedInVain = poll( waiting, 2, pumpWaitMs ) == 0;
        }
    }
}

void FfmpegVideo::Stop() {
    if ( video.fd >= 0 ) {
        close( video.fd );
    }
    if ( sound.fd >= 0 ) {
        close( sound.fd );
    }
    video.fd = sound.fd = -1;
    if ( child > 0 ) {
        kill( child, SIGTERM );
        waitpid( child, nullptr, 0 );
        child = -1;
    }
}
