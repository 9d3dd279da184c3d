// The demo's entry: start-up, the frame loop and shutdown. Returns 0 on every path.
#pragma once

#include "demo/DemoRun.h"

int SDL_main( int argc, char *argv[] );

// What lives from start-up to shutdown: the run and the song's cursor on its music.
struct DemoSession {
    DemoRun     run;
    MusicCursor song{ run.music };
};

// The same in steps, for a host that calls the frames itself (the browser, once per animation
// frame). OpenDemo opens the display and the sound and starts the run; after an error it has
// shown the message, closed everything and returns null. RunDemoFrame draws and shows one frame
// and is true when the demo ends (Escape, a close request, the music's last scene); CloseDemo
// then prints the exit line and closes everything.
DemoSession *OpenDemo();
bool         RunDemoFrame( DemoSession &session );
void         CloseDemo( DemoSession *session );
