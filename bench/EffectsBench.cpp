// FeedbackZoom and its plain reference loop against memcpy of the same 256 KiB, at the angles
// the scenes use, and whole frames of each kind of scene drawn headless. The times go through
// Google Benchmark as usual; a table of ratios to memcpy, all from this one run, follows them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>                              // setenv
#include <cstring>                              // memcpy
#include <map>
#include <string>
#include <unistd.h>                             // isatty

#include "fx/BitmapFont.h"
#include "fx/FeedbackZoom.h"
#include "fx/FeedbackZoomPlain.h"
#include "gfx/Surface.h"

namespace {

const int bufferBytes = 256 * 256 * 4;
const int angles[] = { 0, 20, 64, 100, 128, 200 };
const int otherZooms[] = { 0, 50, 90, 112, 200, 400 };     // percent
const int otherAngles[] = { 0, 32, 64, 96, 160, 200 };

// The display, two feedback buffers and pictures made here, like the demo's after start-up.
struct Scenery {
    Surface     screen;
    Surface     buffers[2];
    Surface     logo, marble, tuto, yoq, font;
};
Scenery *scenery = nullptr;

// A picture of soft diagonal bands; contents do not matter to the timing, only that they vary.
void FillBands( Surface &picture, int seed ) {
    SDL_Surface *s = picture.sdlSurface;
    SDL_LockSurface( s );
    for ( int y = 0; y < s->h; y++ ) {
        Uint32 *row = reinterpret_cast<Uint32 *>( static_cast<Uint8 *>( s->pixels ) + y * s->pitch );
        for ( int x = 0; x < s->w; x++ ) {
            const Uint8 level = static_cast<Uint8>( ( x + y ) * seed );
            row[x] = SDL_MapRGB( s->format, level, static_cast<Uint8>( x ^ y ), static_cast<Uint8>( 255 - level ) );
        }
    }
    SDL_UnlockSurface( s );
}

// A font picture whose glyphs are scattered dots on black, the transparent colour key.
void FillGlyphs( Surface &font ) {
    SDL_Surface *s = font.sdlSurface;
    SDL_LockSurface( s );
    for ( int y = 0; y < s->h; y++ ) {
        Uint32 *row = reinterpret_cast<Uint32 *>( static_cast<Uint8 *>( s->pixels ) + y * s->pitch );
        for ( int x = 0; x < s->w; x++ ) {
            row[x] = ( x * 7 + y * 3 ) % 5 < 2 ? SDL_MapRGB( s->format, 255, 255, 255 ) : 0;
        }
    }
    SDL_UnlockSurface( s );
}

void MakeScenery() {
    scenery = new Scenery;
    scenery->screen.sdlSurface = SDL_SetVideoMode( 256, 256, 32, 0 );
    scenery->screen.borrowed = true;
    scenery->buffers[0].Create( 0, 256, 256, -1 );
    scenery->buffers[1].Create( 0, 256, 256, -1 );
    scenery->logo.Create( 0, 256, 128, -1 );
    scenery->marble.Create( 0, 256, 256, -1 );
    scenery->tuto.Create( 0, 256, 256, -1 );
    scenery->yoq.Create( 0, 256, 256, -1 );
    scenery->font.Create( 0, 128, 84, -1 );
    FillBands( scenery->buffers[0], 1 );
    FillBands( scenery->buffers[1], 2 );
    FillBands( scenery->logo, 3 );
    FillBands( scenery->marble, 5 );
    FillBands( scenery->tuto, 7 );
    FillBands( scenery->yoq, 11 );
    FillGlyphs( scenery->font );
    scenery->logo.SetAlpha( 64, false );
    scenery->font.SetColorKey( 0, false );
    InitJitterTable();
}

void BM_Memcpy( benchmark::State &state ) {
    const void *from = scenery->buffers[0].sdlSurface->pixels;
    void *to = scenery->buffers[1].sdlSurface->pixels;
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
        zoomer( scenery->buffers[1].sdlSurface, 1.0, angle, scenery->buffers[0].sdlSurface, 0.0f, 0.0f );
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
        zoomer( scenery->buffers[1].sdlSurface, zoom, angle, scenery->buffers[0].sdlSurface, 0.3f, -0.6f );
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

// One frame of a scene kind, from the feedback step to the copy onto the display, with the
// corner overlay; the present is left out (the dummy driver's is not a real one).
enum class SceneKind { logo, picture, buffers, scroller };

void DrawSceneFrame( SceneKind kind, int frame ) {
    Scenery &s = *scenery;
    Surface &current = s.buffers[frame & 1];
    Surface &previous = s.buffers[( frame - 1 ) & 1];
    const double e = frame * 16.0;
    switch ( kind ) {
        case SceneKind::logo:
            FeedbackZoom( current.sdlSurface, 2.0, std::sin( e * 0.002 ) * 2.5 + 20, previous.sdlSurface, 0, 0 );
            s.logo.Blit( current, static_cast<Sint16>( 100 - frame % 200 ), 0 );
            current.Blit( s.screen, 0, 0 );
            break;
        case SceneKind::picture:
            FeedbackZoom( s.screen.sdlSurface, 0.9, e * 0.05, s.yoq.sdlSurface, static_cast<float>( e * 0.1 ), 0 );
            break;
        case SceneKind::buffers:
            s.tuto.SetAlpha( 75, false );
            FeedbackZoom( current.sdlSurface, 1.12, std::sin( e * 0.003 ) * 12.5, previous.sdlSurface, 0, 0 );
            s.tuto.Blit( current, 0, 0 );
            current.Blit( s.screen, 0, 0 );
            DrawText( s.screen.sdlSurface, 8, 20, "t'as vu mon tutorial OEIL ?!?!", s.font.sdlSurface );
            break;
        case SceneKind::scroller:
            s.tuto.SetAlpha( 4, false );
            FeedbackZoom( current.sdlSurface, 0.96, std::sin( e * 0.003 ) * 0.5, previous.sdlSurface,
                          static_cast<float>( std::sin( e * 0.003 ) * 0.5 ), 0 );
            s.tuto.Blit( current, 0, 0 );
            current.Blit( s.screen, 0, 0 );
            s.font.SetAlpha( 128, false );
            DrawText( s.screen.sdlSurface, 256 - frame % 1900, 210,
                      "Pouet ma boule folle... desole pour le sale humour, mais les photos etaient trop drole :o)"
                      "    La zik est honteusement utilisee sans l'accord de l'auteur, pareil pour les photos"
                      " :o)    Salut a tous...", s.font.sdlSurface );
            s.font.SetAlpha( 0, false );
            break;
    }
    s.marble.Blit( s.screen, 192, 192 );
}

void BM_SceneFrame( benchmark::State &state, SceneKind kind ) {
    int frame = 0;
    for ( auto _ : state ) {
        DrawSceneFrame( kind, frame++ );
        benchmark::ClobberMemory();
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
    for ( const char *kind : { "logo", "picture", "buffers", "scroller" } ) {
        const double frame = reporter.Nanoseconds( std::string( "BM_SceneFrame/" ) + kind );
        if ( frame != 0 ) {
            std::printf( "%10s %7.1f us %7.2fx memcpy\n", kind, frame / 1000, memcpyNs == 0 ? 0 : frame / memcpyNs );
        }
    }
}

}  // namespace

BENCHMARK( BM_Memcpy );
BENCHMARK( BM_FeedbackZoom )->Arg( 0 )->Arg( 20 )->Arg( 64 )->Arg( 100 )->Arg( 128 )->Arg( 200 );
BENCHMARK( BM_PlainLoop )->Arg( 0 )->Arg( 20 )->Arg( 64 )->Arg( 100 )->Arg( 128 )->Arg( 200 );
BENCHMARK( BM_FeedbackZoomAt )->Apply( OtherZooms );
BENCHMARK( BM_PlainLoopAt )->Apply( OtherZooms );
BENCHMARK_CAPTURE( BM_SceneFrame, logo, SceneKind::logo );
BENCHMARK_CAPTURE( BM_SceneFrame, picture, SceneKind::picture );
BENCHMARK_CAPTURE( BM_SceneFrame, buffers, SceneKind::buffers );
BENCHMARK_CAPTURE( BM_SceneFrame, scroller, SceneKind::scroller );

int main( int argc, char **argv ) {
    setenv( "SDL_VIDEODRIVER", "dummy", 0 );
    if ( SDL_Init( SDL_INIT_VIDEO ) != 0 ) {
        std::fprintf( stderr, "SDL_Init: %s\n", SDL_GetError() );
        return 1;
    }
    MakeScenery();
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
