// The process entry in the browser. The page calls main once data.pak is in place; from then on
// the browser's animation frames each call one frame of the demo, until it ends. After every
// frame the page hears the song's position and row, the frame count and the demo's clock.
#include <emscripten.h>

#include "demo/Entry.h"
#include "demo/FrameClock.h"

namespace {

int framesShown = 0;

void ReportEnd( int failed ) {
    EM_ASM( { if ( Module[ 'onDemoEnd' ] ) Module[ 'onDemoEnd' ]( $0 ); }, failed );
}

void Frame( void *data ) {
    DemoSession *session = static_cast<DemoSession *>( data );
    const bool ended = RunDemoFrame( *session );
    ++framesShown;
    EM_ASM( { if ( Module[ 'onDemoFrame' ] ) Module[ 'onDemoFrame' ]( $0, $1, $2, $3, $4 ); },
            session->song.Position(), session->song.Row(), framesShown, frameClock.elapsed,
            frameClock.averageFps );
    if ( ended ) {
        emscripten_cancel_main_loop();
        CloseDemo( session );
        ReportEnd( 0 );
    }
}

}  // namespace

int main() {
    DemoSession *session = OpenDemo();
    if ( session == nullptr ) {
        ReportEnd( 1 );
        return 0;
    }
    // 0 frames per second: one frame per animation frame of the page.
    emscripten_set_main_loop_arg( Frame, session, 0, 0 );
    return 0;
}
