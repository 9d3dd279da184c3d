#include "sound/ModuleReader.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <type_traits>

// The library calls each operation with the address of the record, which is the address of
// the ModuleReader around it.
static_assert( std::is_standard_layout<ModuleReader>::value, "ModuleReader must be standard layout" );
static_assert( offsetof( ModuleReader, reader ) == 0, "the library's record must come first" );

namespace {

// The library's convention for a successful seek, as fseek's.
const int seekSuccess = 0;

SDL_RWops *StreamOf( MREADER *reader ) {
    return reinterpret_cast<ModuleReader *>( reader )->stream;
}

// Reports success whatever the stream says: the loaders find a bad offset by what they read.
// SDL's streams seek by int: an offset beyond its range is held at its end, so that it lands
// past the stream's end (or before its start) as asked, not at the offset's low 32 bits.
int Seek( MREADER *reader, long offset, int origin ) {
    const long streamOffset = std::clamp<long>( offset, INT_MIN, INT_MAX );
    SDL_RWseek( StreamOf( reader ), static_cast<int>( streamOffset ), origin );
    return seekSuccess;
}

long Tell( MREADER *reader ) {
    return SDL_RWseek( StreamOf( reader ), 0, SEEK_CUR );
}

BOOL Read( MREADER *reader, void *buffer, size_t count ) {
    const int got = SDL_RWread( StreamOf( reader ), buffer, 1, static_cast<int>( count ) );
    return got >= 0 && static_cast<size_t>( got ) == count;
}

int Get( MREADER *reader ) {
    Uint8 byte = 0;
    if ( SDL_RWread( StreamOf( reader ), &byte, 1, 1 ) != 1 ) {
        return EOF;
    }
    return byte;
}

// Looks one byte ahead and puts it back.
BOOL Eof( MREADER *reader ) {
    if ( Get( reader ) == EOF ) {
        return 1;
    }
    SDL_RWseek( StreamOf( reader ), -1, SEEK_CUR );
    return 0;
}

}  // namespace

ModuleReader::ModuleReader( SDL_RWops *stream ) : reader(), stream( stream ) {
    reader.Seek = Seek;
    reader.Tell = Tell;
    reader.Read = Read;
    reader.Get = Get;
    reader.Eof = Eof;
    reader.iobase = 0;
    reader.prev_iobase = 0;
}
