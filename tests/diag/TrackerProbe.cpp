// A small program whose global operators are the memory tracker's, for the tracker's tests.
// It plays the scenario named by its argument through new and delete, prints the addresses
// and counters the test needs as "name=value" lines, and leaves memory.log and memleaks.log
// in its working directory, written by the tracker's own start-up and exit steps.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "diag/MemoryTracker.h"

namespace {

// Released by its destructor, which runs after the tracker's exit step: it was registered
// with the exit handlers before the tracker's start-up registered that step.
struct ReleasedAtExit {
    ~ReleasedAtExit() { delete[] block; }
    int *block = nullptr;
} releasedAtExit __attribute__( ( init_priority( 101 ) ) );

void PrintAddress( const char *name, const void *address ) {
    printf( "%s=%016" PRIXPTR "\n", name, reinterpret_cast<uintptr_t>( address ) );
}

void PrintCounters( const char *name ) {
    printf( "%s=%u,%u,%u\n", name, memoryTracker.liveUnits, memoryTracker.liveReportedBytes,
            memoryTracker.liveActualBytes );
}

// Through a volatile pointer, so that the compiler lets the faults of the scenarios happen.
void Release( int *volatile number ) {
    delete number;
}

void Scribble( char *volatile text, size_t offset ) {
    text[offset] = 'x';
}

struct alignas( 64 ) Wide {
    char bytes[100];
};

// Blocks of several sizes made and released in turns, a few of them alive at a time.
void AllocateInTurns( int rounds ) {
    for ( int round = 0; round < rounds; round++ ) {
        int *volatile small = new int( round );
        char *volatile text = new char[1 + round % 37];
        Release( small );
        delete[] text;
    }
}

}  // namespace

int main( int argc, char *argv[] ) {
    const char *scenario = argc > 1 ? argv[1] : "none";
    if ( strcmp( scenario, "leak-one" ) == 0 ) {
        int *numbers = new int[3];
        numbers[0] = 7;
        PrintAddress( "numbers", numbers );
    } else if ( strcmp( scenario, "leak-two" ) == 0 ) {
        PrintAddress( "numbers", new int[3] );
        PrintAddress( "letter", new char( 'a' ) );
    } else if ( strcmp( scenario, "double-delete" ) == 0 ) {
        PrintAddress( "kept", new int[3] );
        int *number = new int( 1 );
        PrintAddress( "number", number );
        Release( number );
        PrintCounters( "before" );
        Release( number );
        PrintCounters( "after" );
    } else if ( strcmp( scenario, "overrun" ) == 0 ) {
        // Three words of the trailing guard, which follows the eight bytes directly.
        char *text = new char[8];
        PrintAddress( "text", text );
        Scribble( text, 8 );
        Scribble( text, 12 );
        Scribble( text, 16 );
        int *trigger = new int( 2 );
        PrintAddress( "trigger", trigger );
        Release( trigger );
    } else if ( strcmp( scenario, "release-at-exit" ) == 0 ) {
        releasedAtExit.block = new int[2];
        PrintAddress( "block", releasedAtExit.block );
    } else if ( strcmp( scenario, "forms" ) == 0 ) {
        // Aligned, nothrow and throwing forms; no size above 4 GB fits the records.
        Wide *wide = new Wide;
        PrintAddress( "wide", wide );
        printf( "misalignment=%u\n", static_cast<unsigned>( reinterpret_cast<uintptr_t>( wide ) % alignof( Wide ) ) );
        delete wide;
        const size_t tooLarge = size_t( 1 ) << 33;
        printf( "nothrow=%s\n", new ( std::nothrow ) char[tooLarge] == nullptr ? "null" : "block" );
        try {
            printf( "throwing=%p\n", static_cast<void *>( new char[tooLarge] ) );
        } catch ( const std::bad_alloc & ) {
            printf( "throwing=bad_alloc\n" );
        }
    } else if ( strcmp( scenario, "threads" ) == 0 ) {
        std::vector<std::thread> threads;
        for ( int i = 0; i < 4; i++ ) {
            threads.emplace_back( AllocateInTurns, 50 );
        }
        for ( std::thread &thread : threads ) {
            thread.join();
        }
        threads.clear();
        threads.shrink_to_fit();
        PrintCounters( "after" );
    } else if ( strcmp( scenario, "none" ) != 0 ) {
        fprintf( stderr, "unknown scenario %s\n", scenario );
        return 2;
    }
    return 0;
}
