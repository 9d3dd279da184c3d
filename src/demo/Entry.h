// The demo's entry: the command line, start-up, the frame loop and shutdown. Returns 0 on
// every path but a wrong command line, which returns 2.
#pragma once

// C linkage, as SDL's main shim declares and calls it where it has one.
extern "C" int SDL_main( int argc, char *argv[] );
