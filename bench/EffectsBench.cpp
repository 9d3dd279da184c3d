// FeedbackZoom and its plain reference loop against memcpy of the same 256 KiB, at the angles
// the scenes use, and whole frames of each scene drawn headless, as the demo draws them. The
// times go through Google Benchmark as usual; a table of ratios to memcpy, all from this one
// run, follows them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>                              // setenv
#include <cstring>                              // memcpy
#include <libgen.h>                             // dirname
#include <map>
#include <string>
#include <unistd.h>                             // isatty, readlink, chdir

#include "demo/DataMembers.h"
#include "demo/DemoRun.h"
#include "demo/FrameClock.h"
#include "diag/Error.h"
#include "fx/FeedbackZoom.h"
#include "fx/FeedbackZoomPlain.h"
#include "gfx/Surface.h"
#include "gfx/VideoMode.h"

namespace {

const int bufferBytes = 256 * 256 * 4;
const int angles[] = { 0, 20, 64, 100, 128, 200 };
const int otherZooms[] = { 0, 50, 90, 112, 200, 400 };     // percent
const int otherAngles[] = { 0, 32, 64, 96, 160, 200 };

// The display and the run as the demo starts them: the pictures of the build's data.pak, the
// two feedback buffers, the jitter table.
struct Scenery {
    Surface     screen;
    DemoRun     run;
};
Scenery *scenery = nullptr;

// Dark bands in the feedback buffers, so that the first frames have something to turn.
void FillBands( Surface &buffer, int seed ) {
    SDL_Surface *s = buffer.sdlSurface;
    for ( int y = 0; y < s->h; y++ ) {
        Uint32 *row = reinterpret_cast<Uint32 *>( static_cast<Uint8 *>( s->pixels ) + y * s->pitch );
        for ( int x = 0; x < s->w; x++ ) {
            const Uint8 level = static_cast<Uint8>( ( x + y ) * seed );
            row[x] = SDL_MapRGB( s->format, level, static_cast<Uint8>( x ^ y ), static_cast<Uint8>( 255 - level ) );
        }
    }
}

// The pictures come from data.pak in the working directory, or else from the one the build
// leaves beside this program.
void FindData() {
    if ( access( dataArchive, R_OK ) == 0 ) {
        return;
    }
    char self[4096];
    const ssize_t length = readlink( "/proc/self/exe", self, sizeof( self ) - 1 );
    if ( length > 0 ) {
        self[length] = '\0';
        if ( chdir( dirname( self ) ) != 0 ) {
            std::perror( "orbivolta-bench: chdir" );
        }
    }
}

bool MakeScenery() {
    FindData();
    scenery = new Scenery;
    scenery->screen.sdlSurface = SetVideoModeFromString( demoModeString );
    scenery->screen.borrowed = true;
    try {
        LoadPictures( scenery->run );
        CreateBuffers( scenery->run, scenery->screen );
    } catch ( const Error &error ) {
        std::fprintf( stderr, "orbivolta-bench: %s\n", error.message );
        return false;
    }
    FillBands( scenery->run.buffers[0], 1 );
    FillBands( scenery->run.buffers[1], 2 );
    InitJitterTable();
    return true;
}

void BM_Memcpy( benchmark::State &state ) {
    const void *from = scenery->run.buffers[0].sdlSurface->pixels;
    void *to = scenery->run.buffers[1].sdlSurface->pixels;
    for ( auto _ : state ) {
        std::memcpy( to, from, bufferBytes );
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed( state.iterations() * bufferBytes );
}

template <void ( *zoomer )( SDL_Surface *, double, double, SDL_Surface *, float, float )>
void BM_Zoom( benchmark::State &state ) {
    const double angle = static_cast<double>( state.range( 0 ) );
    for ( auto _ : state ) {
        zoomer( scenery->run.buffers[1].sdlSurface, 1.0, angle, scenery->run.buffers[0].sdlSurface, 0.0f, 0.0f );
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed( state.iterations() * bufferBytes );
}

void BM_FeedbackZoom( benchmark::State &state ) { BM_Zoom<FeedbackZoom>( state ); }
void BM_PlainLoop( benchmark::State &state ) { BM_Zoom<FeedbackZoomPlain>( state ); }

// Other zooms, in percent: first argument the zoom, second the angle.
template <void ( *zoomer )( SDL_Surface *, double, double, SDL_Surface *, float, float )>
void BM_ZoomAt( benchmark::State &state ) {
    const double zoom = static_cast<double>( state.range( 0 ) ) / 100;
    const double angle = static_cast<double>( state.range( 1 ) );
    for ( auto _ : state ) {
        zoomer( scenery->run.buffers[1].sdlSurface, zoom, angle, scenery->run.buffers[0].sdlSurface, 0.3f, -0.6f );
        benchmark::ClobberMemory();
    }
}

void BM_FeedbackZoomAt( benchmark::State &state ) { BM_ZoomAt<FeedbackZoom>( state ); }
void BM_PlainLoopAt( benchmark::State &state ) { BM_ZoomAt<FeedbackZoomPlain>( state ); }

void OtherZooms( benchmark::internal::Benchmark *benchmark ) {
    for ( const int zoom : otherZooms ) {
        for ( const int angle : otherAngles ) {
            benchmark->Args( { zoom, angle } );
        }
    }
}

// Whole frames of the demo at one song position: the scene as TimelineStep draws it and the
// corner overlay, at 60 frames a second of demo time; the present is left out (the dummy
// driver's is not a real one). Every lap of ten seconds starts the scenes' variables and the
// clock afresh, so that texts do not scroll away for good.
class FixedSong : public SongCursor {
public:
    explicit FixedSong( int position ) : position( position ) {}
    int Position() override { return position; }
    int Row() override { return row; }

    int position;
    int row = 0;
};

// A position in each scene, named as the reference frames name them.
struct SceneAt {
    const char *name;
    int position;
};
const SceneAt scenes[] = {
    { "logo", 1 },      { "yoq-zoom", 5 }, { "birthday", 7 }, { "greetings", 10 }, { "tutorial", 13 },
    { "yoq-text", 15 }, { "credits", 16 }, { "title", 18 },   { "closing", 22 },
};

const int framesPerLap = 600;
const int rowsPerSecond = 8;        // the demo's 120 ms rows, near enough

void BM_SceneFrame( benchmark::State &state, int position ) {
    FixedSong song( position );
    FrameClock clock;
    int frame = 0;
    for ( auto _ : state ) {
        if ( frame % framesPerLap == 0 ) {
            timelineState = TimelineState();
            clock = FrameClock();
        }
        const uint32_t ms = static_cast<uint32_t>( frame % framesPerLap * 1000 / 60 );
        clock.AdvanceTo( ms );
        song.row = static_cast<int>( ms * rowsPerSecond / 1000 % 64 );
        DrawFrame( scenery->run, scenery->screen, song, clock );
        benchmark::ClobberMemory();
        frame++;
    }
}

// Passes every run on to the console and keeps its time per iteration for the table of ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so the output reads cleanly in a file.
    RatioReporter() : ConsoleReporter( isatty( STDOUT_FILENO ) ? OO_ColorTabular : OO_Tabular ) {}

    void ReportRuns( const std::vector<Run> &runs ) override {
        for ( const Run &run : runs ) {
            if ( run.run_type == Run::RT_Iteration && run.iterations > 0 ) {
                Sample &sample = samples[run.benchmark_name()];
                sample.seconds += run.real_accumulated_time;
                sample.iterations += static_cast<double>( run.iterations );
            }
        }
        ConsoleReporter::ReportRuns( runs );
    }

    // ns per iteration, or 0 when the benchmark did not run.
    double Nanoseconds( const std::string &name ) const {
        const auto found = samples.find( name );
        return found == samples.end() ? 0 : found->second.seconds * 1e9 / found->second.iterations;
    }

private:
    struct Sample {
        double seconds = 0;
        double iterations = 0;
    };
    std::map<std::string, Sample> samples;
};

// FeedbackZoom and the plain loop at zoom 1 as multiples of memcpy, and their average.
void PrintMemcpyRatios( const RatioReporter &reporter, double memcpyNs ) {
    std::printf( "\nTimes as multiples of BM_Memcpy (%.0f ns for 256 KiB), zoom 1:\n", memcpyNs );
    std::printf( "%8s %14s %14s %10s\n", "angle", "FeedbackZoom", "PlainLoop", "speed-up" );
    double fastSum = 0;
    double plainSum = 0;
    int counted = 0;
    for ( const int angle : angles ) {
        const double fast = reporter.Nanoseconds( "BM_FeedbackZoom/" + std::to_string( angle ) ) / memcpyNs;
        const double plain = reporter.Nanoseconds( "BM_PlainLoop/" + std::to_string( angle ) ) / memcpyNs;
        if ( fast == 0 || plain == 0 ) {
            continue;
        }
        std::printf( "%8d %13.2fx %13.2fx %9.2fx\n", angle, fast, plain, plain / fast );
        fastSum += fast;
        plainSum += plain;
        counted++;
    }
    if ( counted > 0 ) {
        std::printf( "%8s %13.2fx %13.2fx %9.2fx\n", "average", fastSum / counted, plainSum / counted,
                     plainSum / fastSum );
    }
}

void PrintOtherZooms( const RatioReporter &reporter ) {
    if ( reporter.Nanoseconds( "BM_FeedbackZoomAt/0/0" ) == 0 || reporter.Nanoseconds( "BM_PlainLoopAt/0/0" ) == 0 ) {
        return;
    }
    std::printf( "\nSpeed-up over PlainLoop at other zooms (zoom in percent, then angle: speed-up):\n" );
    for ( const int zoom : otherZooms ) {
        std::printf( "%5d%%", zoom );
        for ( const int angle : otherAngles ) {
            const std::string at = "At/" + std::to_string( zoom ) + "/" + std::to_string( angle );
            const double fast = reporter.Nanoseconds( "BM_FeedbackZoom" + at );
            const double plain = reporter.Nanoseconds( "BM_PlainLoop" + at );
            if ( fast != 0 && plain != 0 ) {
                std::printf( "  %3d: %4.2fx", angle, plain / fast );
            }
        }
        std::printf( "\n" );
    }
}

void PrintSceneFrames( const RatioReporter &reporter, double memcpyNs ) {
    std::printf( "\nWhole scene frames, headless:\n" );
    for ( const SceneAt &scene : scenes ) {
        const double frame = reporter.Nanoseconds( std::string( "BM_SceneFrame/" ) + scene.name );
        if ( frame != 0 ) {
            std::printf( "%10s %7.1f us %7.2fx memcpy\n", scene.name, frame / 1000, memcpyNs == 0 ? 0 : frame / memcpyNs );
        }
    }
}

}  // namespace

BENCHMARK( BM_Memcpy );
BENCHMARK( BM_FeedbackZoom )->Arg( 0 )->Arg( 20 )->Arg( 64 )->Arg( 100 )->Arg( 128 )->Arg( 200 );
BENCHMARK( BM_PlainLoop )->Arg( 0 )->Arg( 20 )->Arg( 64 )->Arg( 100 )->Arg( 128 )->Arg( 200 );
BENCHMARK( BM_FeedbackZoomAt )->Apply( OtherZooms );
BENCHMARK( BM_PlainLoopAt )->Apply( OtherZooms );

int main( int argc, char **argv ) {
    setenv( "SDL_VIDEODRIVER", "dummy", 0 );
    if ( SDL_Init( SDL_INIT_VIDEO ) != 0 ) {
        std::fprintf( stderr, "SDL_Init: %s\n", SDL_GetError() );
        return 1;
    }
    if ( !MakeScenery() ) {
        return 1;
    }
    for ( const SceneAt &scene : scenes ) {
        benchmark::RegisterBenchmark( ( std::string( "BM_SceneFrame/" ) + scene.name ).c_str(), BM_SceneFrame,
                                      scene.position );
    }
    benchmark::Initialize( &argc, argv );
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks( &reporter );
    const double memcpyNs = reporter.Nanoseconds( "BM_Memcpy" );
    if ( memcpyNs != 0 ) {
        PrintMemcpyRatios( reporter, memcpyNs );
    }
    PrintOtherZooms( reporter );
    PrintSceneFrames( reporter, memcpyNs );
    delete scenery;
    benchmark::Shutdown();
    SDL_Quit();
    return 0;
}
