/*
 * Sets the demo's virtual time against wall-clock time, counted on a steady clock from
 * construction. Frame is called for each drawn frame and returns early unless a redraw is due;
 * Finish prints its summary with or without a terminal.
 */
#include "capture/CaptureProgress.h"

#include <cstdio>
#include <unistd.h>     // isatty

namespace {
const double lineInterval = 0.2;        // s between two redraws of the line
}

CaptureProgress::CaptureProgress() : start( std::chrono::steady_clock::now() ), terminal( isatty( 2 ) != 0 ) {}

void CaptureProgress::Frame( const FrameInfo &info ) {
    if ( !terminal ) {
        return;
    }
    const double now = SecondsSinceStart();
    // A negative lastShown lets the first frame through at once.
    if ( lastShown >= 0.0 && now - lastShown < lineInterval ) {
        return;
    }
    lastShown = now;
    fprintf( stderr, "\rframe %lld  %7.2f s  position %2d row %2d  %5.1fx real time ",
             static_cast<long long>( info.frame ) + 1, info.timeMs / 1000.0, info.position, info.row,
             Speed( info.timeMs ) );
    fflush( stderr );
}

void CaptureProgress::Finish( const FrameInfo &last, int fps, const std::string &output ) {
    // The progress line has no newline of its own, so one is added only if a line was drawn.
    if ( terminal && lastShown >= 0.0 ) {
        fputc( '\n', stderr );
    }
    // Frames count from 0: a last frame of 599 makes 600 frames, 10.000 s at 60 fps.
    const long long frames = static_cast<long long>( last.frame ) + 1;
    printf( "orbivolta-capture: %lld frames at %d fps (%.3f s of the demo) in %.2f s, %.1fx real time: %s\n", frames,
            fps, static_cast<double>( frames ) / fps, SecondsSinceStart(), Speed( last.timeMs ), output.c_str() );
}

double CaptureProgress::Speed( uint32_t virtualMs ) const {
    const double seconds = SecondsSinceStart();
    return seconds > 0.0 ? virtualMs / 1000.0 / seconds : 0.0;
}

double CaptureProgress::SecondsSinceStart() const {
    return std::chrono::duration<double>( std::chrono::steady_clock::now() - start ).count();
}
