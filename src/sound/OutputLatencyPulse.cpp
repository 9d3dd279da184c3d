// What a PulseAudio server (or PipeWire's PulseAudio server) holds of this process's playback
// stream, asked over a second connection of our own. libpulse is opened at run time, so the demo
// has no link-time dependency on it and runs where it is missing; SDL has loaded it already when
// it plays through PulseAudio. The connection runs on libpulse's own thread (a threaded
// mainloop): a timer there asks for the stream's figures a few times a second and keeps the
// queue in an atomic, so a frame only loads a number and the audio callback is not involved.
//
// The heard clock's line is drawn through the least late of the device's requests, and a request
// comes right after the server has moved a quantum from the stream's buffer into its sink and
// asked for more, and SDL has written it: at that moment both hold the most they ever do. So the
// queue is the most of the stream's buffer plus the most of the sink over the latest readings.
// The sink's latency saws from a quantum down to nothing between the server's wake-ups (read at
// random moments, its middle is half a quantum short). The buffer is the stream's target length:
// SDL asks for one device buffer of latency and lets the server split it, which puts part in the
// sink and keeps the rest in the stream's buffer; SDL writes just what the server asks for, as
// soon as it asks. The server asks once the buffer is a minimum request (20 ms here) short, so
// where the sink takes steps shorter than that (another stream on it asking for less latency)
// the buffer saws too, and its middle is up to a minimum request short. A fresh sink holds a
// second or so while it takes the stream's latency on; that leaves the readings within two
// seconds.
//
// PulseAudio reports the stream's buffer and its sink's latency. PipeWire's server answers 0 in
// both for another client's stream; there the buffer is the stream's target length, from its
// properties, and the sink's part the latency the server reports of a silent stream of our own
// on the default sink: the graph's delay and the device's own buffer (next to nothing on a null
// sink). Where that stream has no timing within a second or cannot be made, one graph quantum
// stands for the sink.
#include "sound/OutputLatency.h"

#include <SDL.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <pulse/pulseaudio.h>   // types and constants only: the functions come from dlsym
#include <unistd.h>

namespace {

const char *const libraryName = "libpulse.so.0";
// A reading every 90 to 112 ms, unevenly, so that no sink's period beats with the readings and
// the sink's most is seen whatever its quantum.
const pa_usec_t readingPeriodUs = 90000;
const pa_usec_t readingSpreadMs = 23;
const int keptReadings = 16;                // the latest 1.6 s of readings
const char *const probeName = "orbivolta output latency probe";
const unsigned probeWaitFirings = 10;       // readings the properties wait for the probe's first timing

enum class Source { None, Server, ServerProbe, Properties };

// The few libpulse entry points used, looked up once.
struct PulseLibrary {
    void *handle = nullptr;
    decltype( &pa_threaded_mainloop_new ) mainloopNew = nullptr;
    decltype( &pa_threaded_mainloop_free ) mainloopFree = nullptr;
    decltype( &pa_threaded_mainloop_start ) mainloopStart = nullptr;
    decltype( &pa_threaded_mainloop_stop ) mainloopStop = nullptr;
    decltype( &pa_threaded_mainloop_lock ) mainloopLock = nullptr;
    decltype( &pa_threaded_mainloop_unlock ) mainloopUnlock = nullptr;
    decltype( &pa_threaded_mainloop_get_api ) mainloopApi = nullptr;
    decltype( &pa_context_new ) contextNew = nullptr;
    decltype( &pa_context_unref ) contextUnref = nullptr;
    decltype( &pa_context_connect ) contextConnect = nullptr;
    decltype( &pa_context_disconnect ) contextDisconnect = nullptr;
    decltype( &pa_context_set_state_callback ) contextSetStateCallback = nullptr;
    decltype( &pa_context_get_state ) contextGetState = nullptr;
    decltype( &pa_context_get_sink_input_info_list ) sinkInputList = nullptr;
    decltype( &pa_context_rttime_new ) rttimeNew = nullptr;
    decltype( &pa_context_rttime_restart ) rttimeRestart = nullptr;
    decltype( &pa_rtclock_now ) rtclockNow = nullptr;
    decltype( &pa_operation_unref ) operationUnref = nullptr;
    decltype( &pa_operation_cancel ) operationCancel = nullptr;
    decltype( &pa_operation_get_state ) operationGetState = nullptr;
    decltype( &pa_proplist_gets ) proplistGets = nullptr;
    decltype( &pa_bytes_to_usec ) bytesToUsec = nullptr;
    decltype( &pa_stream_new ) streamNew = nullptr;
    decltype( &pa_stream_connect_playback ) streamConnectPlayback = nullptr;
    decltype( &pa_stream_disconnect ) streamDisconnect = nullptr;
    decltype( &pa_stream_unref ) streamUnref = nullptr;
    decltype( &pa_stream_get_state ) streamGetState = nullptr;
    decltype( &pa_stream_update_timing_info ) streamUpdateTimingInfo = nullptr;
    decltype( &pa_stream_get_timing_info ) streamGetTimingInfo = nullptr;

    // False, nothing held, when the library or one of its functions is missing.
    bool Open() {
        handle = dlopen( libraryName, RTLD_NOW | RTLD_LOCAL );
        if ( handle == nullptr ) {
            return false;
        }
        bool found = true;
        auto look = [&]( auto &function, const char *name ) {
            function = reinterpret_cast<std::remove_reference_t<decltype( function )>>( dlsym( handle, name ) );
            found = found && function != nullptr;
        };
        look( mainloopNew, "pa_threaded_mainloop_new" );
        look( mainloopFree, "pa_threaded_mainloop_free" );
        look( mainloopStart, "pa_threaded_mainloop_start" );
        look( mainloopStop, "pa_threaded_mainloop_stop" );
        look( mainloopLock, "pa_threaded_mainloop_lock" );
        look( mainloopUnlock, "pa_threaded_mainloop_unlock" );
        look( mainloopApi, "pa_threaded_mainloop_get_api" );
        look( contextNew, "pa_context_new" );
        look( contextUnref, "pa_context_unref" );
        look( contextConnect, "pa_context_connect" );
        look( contextDisconnect, "pa_context_disconnect" );
        look( contextSetStateCallback, "pa_context_set_state_callback" );
        look( contextGetState, "pa_context_get_state" );
        look( sinkInputList, "pa_context_get_sink_input_info_list" );
        look( rttimeNew, "pa_context_rttime_new" );
        look( rttimeRestart, "pa_context_rttime_restart" );
        look( rtclockNow, "pa_rtclock_now" );
        look( operationUnref, "pa_operation_unref" );
        look( operationCancel, "pa_operation_cancel" );
        look( operationGetState, "pa_operation_get_state" );
        look( proplistGets, "pa_proplist_gets" );
        look( bytesToUsec, "pa_bytes_to_usec" );
        look( streamNew, "pa_stream_new" );
        look( streamConnectPlayback, "pa_stream_connect_playback" );
        look( streamDisconnect, "pa_stream_disconnect" );
        look( streamUnref, "pa_stream_unref" );
        look( streamGetState, "pa_stream_get_state" );
        look( streamUpdateTimingInfo, "pa_stream_update_timing_info" );
        look( streamGetTimingInfo, "pa_stream_get_timing_info" );
        if ( !found ) {
            Close();
        }
        return found;
    }
    void Close() {
        if ( handle != nullptr ) {
            dlclose( handle );
            handle = nullptr;
        }
    }
};

// The stream's queue from its properties, us, as PipeWire's server names them: the target
// length in bytes for the buffer, and the graph's quantum as "frames/rate" for the sink. False
// when either is missing.
bool QueueFromProperties( const PulseLibrary &pulse, const pa_sink_input_info &input, pa_usec_t &bufferUs,
                          pa_usec_t &sinkUs, uint32_t &tlengthBytes ) {
    const char *tlength = pulse.proplistGets( input.proplist, "pulse.attr.tlength" );
    const char *quantum = pulse.proplistGets( input.proplist, "node.latency" );
    if ( tlength == nullptr || quantum == nullptr ) {
        return false;
    }
    long frames = 0;
    long rate = 0;
    if ( sscanf( quantum, "%ld/%ld", &frames, &rate ) != 2 || frames <= 0 || rate <= 0 ) {
        return false;
    }
    tlengthBytes = static_cast<uint32_t>( strtoul( tlength, nullptr, 10 ) );
    bufferUs = pulse.bytesToUsec( tlengthBytes, &input.sample_spec );
    sinkUs = static_cast<pa_usec_t>( frames ) * 1000000 / rate;
    return bufferUs + sinkUs > 0;
}

// The connection, its timer and the readings, all owned by libpulse's thread once started. One
// in static storage, started afresh for each device: the run takes nothing from the heap for it.
class PulseWatch {
public:
    ~PulseWatch() { Stop(); }

    bool Start() {
        Forget();
        if ( !pulse.Open() ) {
            return false;
        }
        mainloop = pulse.mainloopNew();
        if ( mainloop == nullptr ) {
            Stop();
            return false;
        }
        context = pulse.contextNew( pulse.mainloopApi( mainloop ), "orbivolta output latency" );
        if ( context == nullptr ) {
            Stop();
            return false;
        }
        pulse.contextSetStateCallback( context, StateChanged, this );
        // No autospawn: a server that is not running already is not one SDL plays through.
        if ( pulse.contextConnect( context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr ) < 0 ||
             pulse.mainloopStart( mainloop ) < 0 ) {
            Stop();
            return false;
        }
        running = true;
        return true;
    }

    void Stop() {
        // The timer and the connection go while libpulse's thread is held, so that no reading
        // is under way; then the thread stops.
        if ( running ) {
            pulse.mainloopLock( mainloop );
        }
        if ( timer != nullptr ) {
            pulse.mainloopApi( mainloop )->time_free( timer );
            timer = nullptr;
        }
        EndListing();
        EndProbe();
        if ( context != nullptr ) {
            pulse.contextDisconnect( context );
            pulse.contextUnref( context );
            context = nullptr;
        }
        if ( running ) {
            pulse.mainloopUnlock( mainloop );
            pulse.mainloopStop( mainloop );
            running = false;
        }
        if ( mainloop != nullptr ) {
            pulse.mainloopFree( mainloop );
            mainloop = nullptr;
        }
        pulse.Close();
    }

    bool Running() const { return running; }

    std::atomic<int64_t> latencyUs{ -1 };   // the queue from the latest readings; -1 before the first
    std::atomic<Source> source{ Source::None };

private:
    static void StateChanged( pa_context *context, void *userdata ) {
        PulseWatch *watch = static_cast<PulseWatch *>( userdata );
        if ( watch->pulse.contextGetState( context ) == PA_CONTEXT_READY && watch->timer == nullptr ) {
            watch->timer = watch->pulse.rttimeNew( context, watch->pulse.rtclockNow(), TimerFired, watch );
        }
    }

    // A new listing, unless the last one is still under way (a slow server).
    static void TimerFired( pa_mainloop_api *, pa_time_event *event, const struct timeval *, void *userdata ) {
        PulseWatch *watch = static_cast<PulseWatch *>( userdata );
        if ( watch->listing == nullptr || watch->pulse.operationGetState( watch->listing ) != PA_OPERATION_RUNNING ) {
            watch->EndListing();
            watch->listing = watch->pulse.sinkInputList( watch->context, InputListed, watch );
        }
        watch->AskProbe();
        watch->timerFirings++;
        const pa_usec_t unevenUs = watch->timerFirings * 7 % readingSpreadMs * 1000;
        watch->pulse.rttimeRestart( watch->context, event, watch->pulse.rtclockNow() + readingPeriodUs + unevenUs );
    }

    // The readings of a device before, forgotten; libpulse's thread is not running.
    void Forget() {
        latencyUs.store( -1 );
        source.store( Source::None );
        timerFirings = 0;
        probeFailed = false;
        foundIndex = 0;
        foundSource = Source::None;
        probeSinkUs = -1;
        readingCount = 0;
        nextReading = 0;
    }

    // PipeWire's server reports nothing of another client's stream, but it does tell a client
    // the latency of the client's own stream: the delay from its read position to the output,
    // the graph's and the device's. So a silent stream of our own, set up as SDL's is and
    // played to the default sink (where SDL's stream plays), is asked for it at every reading.
    // It writes nothing (no prebuffering: it runs empty), so it adds no sound.
    void StartProbe( const pa_sample_spec &format, uint32_t tlengthBytes ) {
        probe = pulse.streamNew( context, probeName, &format, nullptr );
        if ( probe == nullptr ) {
            probeFailed = true;
            return;
        }
        pa_buffer_attr attributes;
        attributes.maxlength = static_cast<uint32_t>( -1 );
        attributes.tlength = tlengthBytes;
        attributes.prebuf = 0;
        attributes.minreq = static_cast<uint32_t>( -1 );
        attributes.fragsize = static_cast<uint32_t>( -1 );
        if ( pulse.streamConnectPlayback( probe, nullptr, &attributes, PA_STREAM_NOFLAGS, nullptr, nullptr ) < 0 ) {
            EndProbe();
            probeFailed = true;
        }
    }

    // A fresh timing of the probe asked for, once it plays.
    void AskProbe() {
        if ( probe == nullptr ) {
            return;
        }
        if ( pulse.streamGetState( probe ) == PA_STREAM_FAILED ) {
            EndProbe();
            probeFailed = true;
            return;
        }
        if ( pulse.streamGetState( probe ) == PA_STREAM_READY ) {
            pa_operation *update = pulse.streamUpdateTimingInfo( probe, ProbeTimed, this );
            if ( update != nullptr ) {
                pulse.operationUnref( update );
            }
        }
    }

    static void ProbeTimed( pa_stream *stream, int success, void *userdata ) {
        PulseWatch *watch = static_cast<PulseWatch *>( userdata );
        const pa_timing_info *timing = success != 0 ? watch->pulse.streamGetTimingInfo( stream ) : nullptr;
        if ( timing != nullptr ) {
            watch->probeSinkUs = static_cast<int64_t>( timing->sink_usec );
        }
    }

    void EndProbe() {
        if ( probe != nullptr ) {
            pulse.streamDisconnect( probe );
            pulse.streamUnref( probe );
            probe = nullptr;
        }
    }

    // The listing's operation let go of, cancelled if it still runs.
    void EndListing() {
        if ( listing != nullptr ) {
            if ( pulse.operationGetState( listing ) == PA_OPERATION_RUNNING ) {
                pulse.operationCancel( listing );
            }
            pulse.operationUnref( listing );
            listing = nullptr;
        }
    }

    // One call per playback stream of the server, then one with eol set: the reading is taken
    // from this process's stream (the latest, if there are more).
    static void InputListed( pa_context *, const pa_sink_input_info *input, int eol, void *userdata ) {
        PulseWatch *watch = static_cast<PulseWatch *>( userdata );
        if ( eol != 0 ) {
            watch->Take();
            return;
        }
        const char *process = watch->pulse.proplistGets( input->proplist, PA_PROP_APPLICATION_PROCESS_ID );
        const bool probed = input->name != nullptr && strcmp( input->name, probeName ) == 0;
        if ( process == nullptr || strtol( process, nullptr, 10 ) != static_cast<long>( getpid() ) || probed ||
             input->index < watch->foundIndex ) {
            return;
        }
        watch->foundIndex = input->index;
        watch->foundBuffer = input->buffer_usec;
        watch->foundSink = input->sink_usec;
        watch->foundSource = Source::Server;
        if ( input->buffer_usec + input->sink_usec == 0 ) {
            uint32_t tlengthBytes = 0;
            const bool named =
                QueueFromProperties( watch->pulse, *input, watch->foundBuffer, watch->foundSink, tlengthBytes );
            watch->foundSource = named ? Source::Properties : Source::None;
            if ( named && watch->probe == nullptr && !watch->probeFailed ) {
                watch->StartProbe( input->sample_spec, tlengthBytes );
            }
            if ( named && watch->probeSinkUs >= 0 ) {
                watch->foundSink = static_cast<pa_usec_t>( watch->probeSinkUs );
                watch->foundSource = Source::ServerProbe;
            } else if ( named && watch->probe != nullptr && watch->timerFirings < probeWaitFirings ) {
                // A second or so for the probe's first timing, so that the source is said once.
                watch->foundSource = Source::None;
            }
        }
    }

    // The listing's reading kept: the queue is the buffer's most and the sink's most.
    void Take() {
        if ( foundSource != Source::None ) {
            bufferReadings[nextReading] = static_cast<int64_t>( foundBuffer );
            sinkReadings[nextReading] = static_cast<int64_t>( foundSink );
            nextReading = ( nextReading + 1 ) % keptReadings;
            readingCount = std::min( readingCount + 1, keptReadings );
            const int64_t bufferMost = *std::max_element( bufferReadings.begin(), bufferReadings.begin() + readingCount );
            const int64_t sinkMost = *std::max_element( sinkReadings.begin(), sinkReadings.begin() + readingCount );
            // The source first: a frame that sees the reading sees where it came from.
            source.store( foundSource );
            latencyUs.store( bufferMost + sinkMost );
        }
        foundIndex = 0;
        foundSource = Source::None;
    }

    PulseLibrary pulse;
    pa_threaded_mainloop *mainloop = nullptr;
    pa_context *context = nullptr;
    pa_time_event *timer = nullptr;
    pa_operation *listing = nullptr;        // the latest listing of the streams
    pa_stream *probe = nullptr;             // the silent stream of our own, on PipeWire's server
    bool probeFailed = false;               // it could not be made: the graph's quantum stands in
    int64_t probeSinkUs = -1;               // its latest sink latency, us; -1 before the first
    bool running = false;                   // libpulse's thread runs
    unsigned timerFirings = 0;

    // The listing under way, on libpulse's thread.
    uint32_t foundIndex = 0;
    pa_usec_t foundBuffer = 0;
    pa_usec_t foundSink = 0;
    Source foundSource = Source::None;
    std::array<int64_t, keptReadings> bufferReadings{};  // us, oldest overwritten
    std::array<int64_t, keptReadings> sinkReadings{};
    int readingCount = 0;
    int nextReading = 0;
};

PulseWatch watch;

// SDL's output is one whose stream the server can show.
bool PlaysThroughPulse() {
    char name[32] = "";
    if ( SDL_AudioDriverName( name, sizeof( name ) ) == nullptr ) {
        return false;
    }
    return strcmp( name, "pulseaudio" ) == 0 || strcmp( name, "pipewire" ) == 0;
}

}  // namespace

void OutputLatencyOpen( int ) {
    OutputLatencyClose();
    if ( !PlaysThroughPulse() ) {
        return;
    }
    watch.Start();
}

bool OutputLatencyRead( int64_t, int64_t &latencyUs ) {
    if ( !watch.Running() ) {
        return false;
    }
    const int64_t mean = watch.latencyUs.load();
    if ( mean < 0 ) {
        return false;
    }
    latencyUs = mean;
    return true;
}

const char *OutputLatencySource() {
    const Source source = watch.Running() ? watch.source.load() : Source::None;
    switch ( source ) {
    case Source::Server:
        return "the sound server's report of the stream (its buffer and the sink's latency)";
    case Source::ServerProbe:
        return "the stream's target length and the sound server's latency of a stream on its sink";
    case Source::Properties:
        return "the stream's properties (its target length and the graph's quantum)";
    case Source::None:
        break;
    }
    return "the fixed model of the queue";
}

void OutputLatencyClose() {
    watch.Stop();
}
