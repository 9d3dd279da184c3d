// The demo's entry: start-up, the frame loop and shutdown. Returns 0 on every path.
#pragma once

int SDL_main( int argc, char *argv[] );
