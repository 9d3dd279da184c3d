// The process entry. On Windows SDL's main shim calls SDL_main; elsewhere this does.
#include "demo/Entry.h"

int main( int argc, char *argv[] ) {
    return SDL_main( argc, argv );
}
