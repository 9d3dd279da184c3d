// What the sound server reports of this process's stream, read against a server of the test's
// own (PulseAudio, or PipeWire's PulseAudio server) with a null sink, in a private runtime folder
// and socket; and the fixed model where nothing reports.
#include <gtest/gtest.h>

#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <pulse/pulseaudio.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "AudioSession.h"
#include "sound/OutputLatency.h"
#include "sound/SoundOutput.h"
#include "support/Process.h"

namespace {

// The programs of those not found on PATH, separated by spaces; empty when all are there.
std::string MissingPrograms( const std::vector<std::string> &programs ) {
    const char *path = getenv( "PATH" );
    std::string missing;
    for ( const std::string &program : programs ) {
        bool found = false;
        std::string folders = path != nullptr ? path : "/usr/bin:/bin";
        for ( size_t start = 0; !found && start <= folders.size(); ) {
            const size_t end = std::min( folders.find( ':', start ), folders.size() );
            found = access( ( folders.substr( start, end - start ) + "/" + program ).c_str(), X_OK ) == 0;
            start = end + 1;
        }
        if ( !found ) {
            missing += ( missing.empty() ? "" : " " ) + program;
        }
    }
    return missing;
}

// What each server needs installed: without it the test is skipped, saying what is missing.
const std::vector<std::string> pulseAudioPrograms = { "pulseaudio", "pactl" };
const std::vector<std::string> pipeWirePrograms = { "pipewire", "pipewire-pulse", "wireplumber", "dbus-daemon", "pactl" };

#define SKIP_WITHOUT( programs )                                                                   \
    do {                                                                                           \
        const std::string missing = MissingPrograms( programs );                                   \
        if ( !missing.empty() ) {                                                                  \
            GTEST_SKIP() << "not installed: " << missing;                                          \
        }                                                                                          \
    } while ( false )

// A sound server and what it needs, all in one temporary folder, stopped in reverse order.
class SoundServer {
public:
    explicit SoundServer( bool pipewire ) : folder( MakeTempDir( "pulse" ) ) {
        const std::string run = folder + "/run";
        mkdir( run.c_str(), 0700 );
        environment = { "HOME=" + folder, "XDG_RUNTIME_DIR=" + run, "PIPEWIRE_RUNTIME_DIR=" + run,
                        "XDG_CONFIG_HOME=" + folder + "/config", "XDG_STATE_HOME=" + folder + "/state",
                        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + folder + "/bus" };
        if ( pipewire ) {
            Start( { "dbus-daemon", "--session", "--address=unix:path=" + folder + "/bus", "--nofork", "--nopidfile" } );
            Start( { "pipewire" } );
            usleep( 300000 );
            Start( { "wireplumber" } );
            Start( { "pipewire-pulse" } );
            server = "unix:" + run + "/pulse/native";
        } else {
            Start( { "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "--disable-shm=yes",
                     "--use-pid-file=no", "-L", "module-null-sink sink_name=rig rate=44100 channels=2", "-L",
                     "module-native-protocol-unix socket=" + folder + "/native auth-anonymous=1" } );
            server = "unix:" + folder + "/native";
        }
        setenv( "PULSE_SERVER", server.c_str(), 1 );
        for ( int tries = 0; tries < 100 && !ready; tries++ ) {
            ready = Pactl( { "info" } ).exitCode == 0;
            if ( !ready ) {
                usleep( 50000 );
            }
        }
        if ( ready && pipewire ) {
            // PipeWire's own fallback sink would be the default otherwise.
            ready = Pactl( { "load-module", "module-null-sink", "sink_name=rig", "rate=44100", "channels=2" } ).exitCode == 0 &&
                    Pactl( { "set-default-sink", "rig" } ).exitCode == 0;
        }
    }
    ~SoundServer() {
        unsetenv( "PULSE_SERVER" );
        for ( auto pid = pids.rbegin(); pid != pids.rend(); ++pid ) {
            StopBackground( *pid );
        }
        RemoveTree( folder );
    }

    ProcessResult Pactl( std::vector<std::string> arguments ) {
        arguments.insert( arguments.begin(), "/usr/bin/pactl" );
        ProcessOptions options;
        options.timeoutMs = 5000;
        return RunProcess( arguments, options );
    }

    bool ready = false;

private:
    void Start( const std::vector<std::string> &argv ) { pids.push_back( StartBackground( argv, environment ) ); }

    std::string folder;
    std::string server;
    std::vector<std::string> environment;
    std::vector<int> pids;
};

// The first whole number after label in text, or -1.
long NumberAfter( const std::string &text, const std::string &label ) {
    const size_t at = text.find( label );
    if ( at == std::string::npos ) {
        return -1;
    }
    const size_t digit = text.find_first_of( "0123456789", at + label.size() );
    return digit == std::string::npos ? -1 : strtol( text.c_str() + digit, nullptr, 10 );
}

// The device opened on the server, playing silence, and the output watched from the first
// estimate of the sound heard on; the first reading, us, or -1 when none comes within 3 s.
int64_t FirstReading( std::string &said ) {
    EXPECT_TRUE( OpenSound( demoSound ) );
    EXPECT_TRUE( soundDeviceOpen );
    ResumeSound();
    testing::internal::CaptureStderr();
    int64_t latencyUs = -1;
    for ( int waited = 0; waited < 3000; waited += 10 ) {
        HeardAt( SoundNowUs(), 0 );
        if ( OutputLatencyRead( SoundNowUs(), latencyUs ) ) {
            break;
        }
        latencyUs = -1;
        SDL_Delay( 10 );
    }
    // Four seconds of readings: a fresh null sink first plays out the two seconds it holds when
    // a stream joins, and the readings take a second and a half to leave that behind. Frames that
    // name the source no more.
    for ( int frame = 0; frame < 400; frame++ ) {
        HeardAt( SoundNowUs(), 0 );
        SDL_Delay( 10 );
    }
    OutputLatencyRead( SoundNowUs(), latencyUs );
    said = testing::internal::GetCapturedStderr();
    return latencyUs;
}

// A playback stream of the test's own, set up and fed as SDL's PulseAudio output does it (the
// target length one device buffer, the latency adjusted by the server, and of each buffer only
// what the server asks for, then the next buffer), on a main loop run on the test's thread. At
// each "request", when a buffer has gone out and the next is handed, it notes the frames handed;
// the server's timing of the stream (the frame it has read, less what its sink still holds) tells
// which frame was being played, so the queue at each request is known from the server itself.
// With a neighbour, a recording of the sink's monitor in 10 ms fragments (as a capture or a call
// would) makes the sink take steps of 10 ms, shorter than the server's minimum request.
class StreamLikeSdls {
public:
    explicit StreamLikeSdls( bool neighbour ) {
        mainloop = pa_mainloop_new();
        context = pa_context_new( pa_mainloop_get_api( mainloop ), "test stream" );
        if ( pa_context_connect( context, nullptr, PA_CONTEXT_NOFLAGS, nullptr ) < 0 ) {
            return;
        }
        while ( pa_context_get_state( context ) != PA_CONTEXT_READY ) {
            if ( !PA_CONTEXT_IS_GOOD( pa_context_get_state( context ) ) || pa_mainloop_iterate( mainloop, 1, nullptr ) < 0 ) {
                return;
            }
        }
        const pa_sample_spec format = { PA_SAMPLE_S16LE, demoSound.rate, 2 };
        stream = pa_stream_new( context, "test stream", &format, nullptr );
        pa_buffer_attr attributes;
        attributes.maxlength = static_cast<uint32_t>( -1 );
        attributes.tlength = bufferBytes;
        attributes.prebuf = static_cast<uint32_t>( -1 );
        attributes.minreq = static_cast<uint32_t>( -1 );
        attributes.fragsize = bufferBytes;
        pa_stream_set_write_callback( stream, Asked, this );
        if ( pa_stream_connect_playback( stream, nullptr, &attributes, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr ) < 0 ) {
            return;
        }
        while ( pa_stream_get_state( stream ) != PA_STREAM_READY ) {
            if ( !PA_STREAM_IS_GOOD( pa_stream_get_state( stream ) ) || pa_mainloop_iterate( mainloop, 1, nullptr ) < 0 ) {
                return;
            }
        }
        if ( neighbour ) {
            const pa_sample_spec monitorFormat = { PA_SAMPLE_S16LE, demoSound.rate, 2 };
            recording = pa_stream_new( context, "test recording", &monitorFormat, nullptr );
            pa_buffer_attr monitorAttributes;
            monitorAttributes.maxlength = static_cast<uint32_t>( -1 );
            monitorAttributes.fragsize = demoSound.rate / 100 * demoFrameBytes;
            pa_stream_set_read_callback( recording, Recorded, nullptr );
            if ( pa_stream_connect_record( recording, "rig.monitor", &monitorAttributes, PA_STREAM_ADJUST_LATENCY ) < 0 ) {
                return;
            }
        }
        ready = true;
    }
    ~StreamLikeSdls() {
        if ( recording != nullptr ) {
            pa_stream_disconnect( recording );
            pa_stream_unref( recording );
        }
        if ( stream != nullptr ) {
            pa_stream_disconnect( stream );
            pa_stream_unref( stream );
        }
        pa_context_disconnect( context );
        pa_context_unref( context );
        pa_mainloop_free( mainloop );
    }

    // Plays silence for the given time; each frame's wait also reads the watch, as HeardAt does.
    void Play( int64_t forUs ) {
        const std::vector<char> silence( bufferBytes, 0 );
        const int64_t startUs = SoundNowUs();
        int64_t timedUs = 0;
        while ( SoundNowUs() - startUs < forUs ) {
            handed += demoSound.deviceFrames;
            requests.push_back( { SoundNowUs(), handed } );
            for ( size_t written = 0; written < bufferBytes; ) {
                const size_t piece = std::min( asked, bufferBytes - written );
                if ( piece > 0 ) {
                    pa_stream_write( stream, silence.data() + written, piece, nullptr, 0, PA_SEEK_RELATIVE );
                    asked -= piece;
                    written += piece;
                }
                if ( SoundNowUs() - timedUs > 20000 ) {
                    timedUs = SoundNowUs();
                    pa_operation *update = pa_stream_update_timing_info( stream, Timed, this );
                    if ( update != nullptr ) {
                        pa_operation_unref( update );
                    }
                }
                pa_mainloop_iterate( mainloop, 1, nullptr );
            }
        }
    }

    // The most the stream held behind a request, us, over the requests after the first
    // skippedUs: the heard clock's line goes through the request that holds the most.
    int64_t MostQueuedUs( int64_t skippedUs ) const {
        int64_t most = -1;
        size_t next = 0;
        for ( const Request &request : requests ) {
            if ( request.atUs - requests.front().atUs < skippedUs ) {
                continue;
            }
            while ( next < timings.size() && timings[next].atUs < request.atUs ) {
                next++;
            }
            if ( next == timings.size() ) {
                break;
            }
            // The frame played at the request, from the first timing after it.
            const Timing &timing = timings[next];
            const int64_t playedFrames = timing.readFrames - timing.sinkUs * demoSound.rate / 1000000 -
                                         ( timing.atUs - request.atUs ) * demoSound.rate / 1000000;
            most = std::max( most, ( request.handedFrames - playedFrames ) * 1000000 / demoSound.rate );
        }
        return most;
    }

    bool ready = false;

private:
    static void Recorded( pa_stream *stream, size_t, void * ) {
        const void *data = nullptr;
        size_t bytes = 0;
        while ( pa_stream_peek( stream, &data, &bytes ) == 0 && bytes > 0 ) {
            pa_stream_drop( stream );
        }
    }
    static void Asked( pa_stream *, size_t bytes, void *userdata ) { static_cast<StreamLikeSdls *>( userdata )->asked += bytes; }
    static void Timed( pa_stream *stream, int success, void *userdata ) {
        const pa_timing_info *timing = success != 0 ? pa_stream_get_timing_info( stream ) : nullptr;
        if ( timing != nullptr && timing->playing != 0 ) {
            static_cast<StreamLikeSdls *>( userdata )->timings.push_back(
                { SoundNowUs() - static_cast<int64_t>( pa_timeval_age( &timing->timestamp ) ), timing->read_index / demoFrameBytes,
                  static_cast<int64_t>( timing->sink_usec ) } );
        }
    }

    struct Request {
        int64_t atUs;
        int64_t handedFrames;
    };
    struct Timing {
        int64_t atUs;
        int64_t readFrames;
        int64_t sinkUs;
    };
    static constexpr size_t bufferBytes = demoSound.deviceFrames * demoFrameBytes;
    pa_mainloop *mainloop = nullptr;
    pa_context *context = nullptr;
    pa_stream *stream = nullptr;
    pa_stream *recording = nullptr;
    size_t asked = 0;
    int64_t handed = 0;
    std::vector<Request> requests;
    std::vector<Timing> timings;
};

}  // namespace

// What the watch reads, with the device buffer just handed, is the queue the server itself
// accounts for at the requests that hold the most: PulseAudio's buffer at its most and the most
// of its sink's saw-tooth (the sink's middle would be some 13 ms short on a null sink; with the
// neighbour's 10 ms steps the buffer's middle is now and then 10 ms short), PipeWire's target
// length and the latency of the watch's own stream on the sink (its graph's quantum would be
// some 20 ms too much). The stream is the test's own, so that the server's timing of it can be
// asked for; the watch takes it as this process's latest.
TEST( OutputLatencyPulse, ReadsTheQueueTheServerAccountsForAtTheRequests ) {
#if defined( ORBIVOLTA_SANITIZED )
    // Timed to a few milliseconds against the server while the test feeds its stream in real
    // time: a sanitizer's slowdown makes it fail now and then, and libpulse's operations still
    // in flight at its many disconnections read as leaks. The plain build runs it.
    GTEST_SKIP() << "timed against the server: not under a sanitizer";
#endif
    struct Case {
        bool pipewire;
        bool neighbour;
    };
    for ( const Case test : { Case{ false, false }, Case{ false, true }, Case{ true, false }, Case{ true, true } } ) {
        const std::string name = std::string( test.pipewire ? "PipeWire" : "PulseAudio" ) +
                                 ( test.neighbour ? ", with a 10 ms recording of the sink" : "" );
        if ( !MissingPrograms( test.pipewire ? pipeWirePrograms : pulseAudioPrograms ).empty() ) {
            continue;
        }
        SoundServer server( test.pipewire );
        ASSERT_TRUE( server.ready ) << name;
        AudioSession session( "pulseaudio" );
        StreamLikeSdls stream( test.neighbour );
        ASSERT_TRUE( stream.ready ) << name;
        testing::internal::CaptureStderr();
        OutputLatencyOpen( demoSound.rate );
        // A fresh null sink plays out what it holds when the stream joins, and the watch keeps
        // 1.6 s of readings: 4 s for both, then 4 s to compare.
        stream.Play( 8000000 );
        int64_t readingUs = -1;
        const bool read = OutputLatencyRead( SoundNowUs(), readingUs );
        OutputLatencyClose();
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE( read ) << name;
        const int64_t bufferUs = int64_t( demoSound.deviceFrames ) * 1000000 / demoSound.rate;
        const int64_t mostUs = stream.MostQueuedUs( 4000000 );
        ASSERT_GT( mostUs, bufferUs ) << name;
        EXPECT_NEAR( double( bufferUs + readingUs ), double( mostUs ), 5000 )
            << name << ": the watch read " << readingUs << " us beyond the buffer";
    }
}

// PulseAudio's own figures for the stream: the reading is the most of the stream's buffer and
// the most of the sink's latency (which saws through one quantum of some 26 ms on a null sink).
TEST( OutputLatencyPulse, ReadsTheServersFiguresForThisProcessesStream ) {
    SKIP_WITHOUT( pulseAudioPrograms );
    SoundServer server( false );
    ASSERT_TRUE( server.ready );
    AudioSession session( "pulseaudio" );
    std::string said;
    const int64_t readingUs = FirstReading( said );
    ASSERT_GE( readingUs, 0 ) << "no reading";

    long bufferMostUs = 0;
    long sinkMostUs = 0;
    for ( int n = 0; n < 30; n++ ) {
        const std::string inputs = server.Pactl( { "list", "sink-inputs" } ).out;
        ASSERT_NE( inputs.find( "application.process.id = \"" + std::to_string( getpid() ) + "\"" ), std::string::npos ) << inputs;
        bufferMostUs = std::max( bufferMostUs, NumberAfter( inputs, "Buffer Latency:" ) );
        sinkMostUs = std::max( sinkMostUs, NumberAfter( inputs, "Sink Latency:" ) );
        SDL_Delay( 17 + n * 7 % 23 );   // uneven, so the sink's saw-tooth is seen at every phase
    }
    EXPECT_GT( sinkMostUs, 10000 ) << "the sink's saw-tooth not seen";
    EXPECT_NEAR( double( readingUs ), double( bufferMostUs + sinkMostUs ), 8000 )
        << "buffer at most " << bufferMostUs << " us, sink at most " << sinkMostUs << " us";
    EXPECT_NE( said.find( "the sound server's report" ), std::string::npos ) << said;
    EXPECT_EQ( said.find( "Heard clock" ), said.rfind( "Heard clock" ) ) << "said more than once: " << said;
}

// PipeWire's server answers 0 in both figures of another client's stream: the queue is the
// stream's target length, from its properties, and the latency the server reports of a silent
// stream of the watch's own on the same sink (the graph's and the device's delay: on a null sink
// less than a quantum, where the properties alone would count a whole one).
TEST( OutputLatencyPulse, TakesPipeWiresLatencyOfAStreamOfItsOwn ) {
    SKIP_WITHOUT( pipeWirePrograms );
    SoundServer server( true );
    ASSERT_TRUE( server.ready );
    AudioSession session( "pulseaudio" );
    std::string said;
    const int64_t readingUs = FirstReading( said );
    ASSERT_GE( readingUs, 0 ) << "no reading";

    const std::string inputs = server.Pactl( { "list", "sink-inputs" } ).out;
    ASSERT_EQ( NumberAfter( inputs, "Buffer Latency:" ), 0 ) << inputs;
    EXPECT_NE( inputs.find( "orbivolta output latency probe" ), std::string::npos ) << inputs;
    const long tlengthBytes = NumberAfter( inputs, "pulse.attr.tlength = \"" );
    const long quantumFrames = NumberAfter( inputs, "node.latency = \"" );
    const long quantumRate = NumberAfter( inputs, "node.latency = \"" + std::to_string( quantumFrames ) + "/" );
    ASSERT_GT( quantumFrames, 0 ) << inputs;
    ASSERT_GT( quantumRate, 0 ) << inputs;
    const int64_t tlengthUs = int64_t( tlengthBytes ) / demoFrameBytes * 1000000 / 44100;
    const int64_t quantumUs = int64_t( quantumFrames ) * 1000000 / quantumRate;
    EXPECT_GE( readingUs, tlengthUs - 1000 ) << inputs;
    EXPECT_LT( readingUs, tlengthUs + quantumUs / 2 ) << "target length " << tlengthUs << " us, quantum " << quantumUs << " us";
    EXPECT_NE( said.find( "the sound server's latency of a stream on its sink" ), std::string::npos ) << said;
    EXPECT_EQ( said.find( "Heard clock" ), said.rfind( "Heard clock" ) ) << "said more than once: " << said;
}

// The demo with --sync heard on each server, as a user runs it: the watch of the output runs its
// own thread and connection, and still nothing is released through the memory tracker
// (memory.log stays away) and nothing is left in it.
TEST( OutputLatencyPulse, TheDemoOnARealServerLeavesTheTrackersFilesClean ) {
    const std::string demoPath = std::string( ORBIVOLTA_BINARY_DIR ) + "/orbivolta";
    const std::string reportEnd = "\r\n\r\nNo memory leaks\r\n\r\n";
    for ( const bool pipewire : { false, true } ) {
        const char *name = pipewire ? "PipeWire" : "PulseAudio";
        if ( !MissingPrograms( pipewire ? pipeWirePrograms : pulseAudioPrograms ).empty() ) {
            continue;
        }
        SoundServer server( pipewire );
        ASSERT_TRUE( server.ready ) << name;
        const std::string folder = MakeTempDir( "trackerpulse" );
        std::filesystem::copy_file( std::string( ORBIVOLTA_BINARY_DIR ) + "/data.pak", folder + "/data.pak" );
        ProcessOptions options;
        options.workingDirectory = folder;
        options.environment = { "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=pulseaudio" };
        options.sigtermAfterMs = 3000;
        options.timeoutMs = 30000;
        const ProcessResult result = RunProcess( { demoPath, "--sync", "heard" }, options );
        EXPECT_EQ( result.exitCode, 0 ) << name << ": " << result.err;
        EXPECT_NE( result.err.find( "Heard clock" ), std::string::npos ) << name << ": " << result.err;
        EXPECT_EQ( result.err.find( "the fixed model" ), std::string::npos ) << name << ": " << result.err;
        EXPECT_FALSE( FileExists( folder + "/memory.log" ) ) << name << ": " << ReadFile( folder + "/memory.log" );
        const std::string report = ReadFile( folder + "/memleaks.log" );
        ASSERT_GE( report.size(), reportEnd.size() ) << name;
        EXPECT_EQ( report.substr( report.size() - reportEnd.size() ), reportEnd ) << name << ":\n" << report;
        RemoveTree( folder );
    }
}

// Where nothing reports (no server; SDL's dummy output), the heard clock keeps its model and
// says so once.
TEST( OutputLatencyPulse, KeepsTheModelWhereNothingReports ) {
    setenv( "PULSE_SERVER", "unix:/nonexistent-orbivolta-folder/native", 1 );
    AudioSession session( "dummy" );
    ASSERT_TRUE( OpenSound( demoSound ) );
    ResumeSound();
    testing::internal::CaptureStderr();
    const int64_t startUs = SoundNowUs();
    int64_t latencyUs = 0;
    bool reported = false;
    while ( SoundNowUs() - startUs < 2200000 ) {
        HeardAt( SoundNowUs(), 0 );
        reported = reported || OutputLatencyRead( SoundNowUs(), latencyUs );
        SDL_Delay( 20 );
    }
    const std::string said = testing::internal::GetCapturedStderr();
    unsetenv( "PULSE_SERVER" );
    EXPECT_FALSE( reported );
    EXPECT_EQ( said, std::string( "Heard clock: the output's queue taken from " ) + OutputLatencySource() + "\n" );
}
