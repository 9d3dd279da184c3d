// The module reader's five operations over a memory stream, as the module loader calls them.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <ostream>
#include <string>

#include "sound/ModuleReader.h"

namespace {

// The last two bytes have their top bit set: read as signed, 0xFF would be -1 and pass for EOF, so
// the table can tell a byte of 255 from the end.
const Uint8 data[] = { 0x01, 0x02, 0xFE, 0xFF };
const int dataSize = sizeof( data );

// Fails without moving the stream, so the offset expected afterwards is the one before the call.
int FailingSeek( SDL_RWops *, int, int ) {
    return -1;
}

struct ReaderCase {
    const char *name;
    int         start;                                  // stream offset before the operation
    long        ( *operation )( MREADER *reader, Uint8 *bytes );
    long        result;
    int         after;                                  // stream offset after it
    // Left empty, the buffer is not compared, as for the short read, where only the result and the
    // offset count.
    std::string bytes;                                  // what a Read delivered
};

// GoogleTest finds this by its argument's type and shows the case's name in a failure.
void PrintTo( const ReaderCase &c, std::ostream *out ) {
    *out << c.name;
}

const ReaderCase readerCases[] = {
    { "GetInTheMiddle", 2, []( MREADER *r, Uint8 * ) -> long { return r->Get( r ); }, 0xFE, 3, "" },
    { "GetOfByte255IsNotEof", 3, []( MREADER *r, Uint8 * ) -> long { return r->Get( r ); }, 0xFF, 4, "" },
    { "GetAtTheEnd", 4, []( MREADER *r, Uint8 * ) -> long { return r->Get( r ); }, EOF, 4, "" },
    { "EofAtTheEnd", 4, []( MREADER *r, Uint8 * ) -> long { return r->Eof( r ); }, 1, 4, "" },
    { "EofInTheMiddleKeepsTheByte", 1, []( MREADER *r, Uint8 * ) -> long { return r->Eof( r ); }, 0, 1, "" },
    { "EofBeforeByte255", 3, []( MREADER *r, Uint8 * ) -> long { return r->Eof( r ); }, 0, 3, "" },
    { "Tell", 3, []( MREADER *r, Uint8 * ) -> long { return r->Tell( r ); }, 3, 3, "" },
    { "SeekFromTheStart", 3, []( MREADER *r, Uint8 * ) -> long { return r->Seek( r, 1, SEEK_SET ); }, 0, 1, "" },
    { "SeekFromHere", 3, []( MREADER *r, Uint8 * ) -> long { return r->Seek( r, -2, SEEK_CUR ); }, 0, 1, "" },
    { "SeekFromTheEnd", 0, []( MREADER *r, Uint8 * ) -> long { return r->Seek( r, -1, SEEK_END ); }, 0, 3, "" },
    // Offsets beyond an int's range, where long is wider: not cut to their low 32 bits (1 here).
    { "SeekFarBeyondTheEndStaysAtTheEnd", 0,
      []( MREADER *r, Uint8 * ) -> long { return r->Seek( r, LONG_MAX > INT_MAX ? 0x100000001L : INT_MAX, SEEK_SET ); },
      0, 4, "" },
    { "SeekFarBeforeTheStartStaysAtTheStart", 3,
      []( MREADER *r, Uint8 * ) -> long { return r->Seek( r, LONG_MIN < INT_MIN ? -0xFFFFFFFEL : INT_MIN, SEEK_CUR ); },
      0, 0, "" },
    { "SeekReportsSuccessWhenTheStreamFails", 2,
      []( MREADER *r, Uint8 * ) -> long {
          SDL_RWops *stream = reinterpret_cast<ModuleReader *>( r )->stream;
          int ( *seek )( SDL_RWops *, int, int ) = stream->seek;
          stream->seek = FailingSeek;
          const long result = r->Seek( r, 1, SEEK_SET );
          stream->seek = seek;
          return result;
      }, 0, 2, "" },
    { "ReadAllCountBytes", 1, []( MREADER *r, Uint8 *b ) -> long { return r->Read( r, b, 2 ); }, 1, 3, "\x02\xFE" },
    { "ReadOfAShortCount", 2, []( MREADER *r, Uint8 *b ) -> long { return r->Read( r, b, 3 ); }, 0, 4, "" },
};

class ModuleReaderOperation : public testing::TestWithParam<ReaderCase> {};

}  // namespace

// Each case places the stream, runs one operation, then checks the result, the offset and the byte
// that follows. ReadOfAShortCount starts at 2 and asks for 3 bytes where 2 remain: the result is 0
// and the offset 4.
TEST_P( ModuleReaderOperation, GivesItsResultAndLeavesTheStreamAtItsOffset ) {
    const ReaderCase &c = GetParam();
    SDL_RWops *stream = SDL_RWFromConstMem( data, dataSize );
    ASSERT_NE( stream, nullptr );
    ModuleReader reader( stream );
    ASSERT_EQ( &reader.reader, reinterpret_cast<MREADER *>( &reader ) );
    // Placed through SDL directly, so a fault in the reader's own Seek cannot upset the start of
    // the other cases.
    SDL_RWseek( stream, c.start, SEEK_SET );

    Uint8 bytes[dataSize] = {};
    EXPECT_EQ( c.operation( &reader.reader, bytes ), c.result );
    // A seek by 0 from the current place returns the offset without changing it.
    EXPECT_EQ( SDL_RWseek( stream, 0, SEEK_CUR ), c.after );
    if ( !c.bytes.empty() ) {
        // The expected text comes from a C string, so a zero byte in it would cut the comparison
        // short.
        EXPECT_EQ( std::string( reinterpret_cast<char *>( bytes ), c.bytes.size() ), c.bytes );
    }
    // The byte the next read sees: after an Eof that looked ahead it is the same byte.
    const int next = c.after < dataSize ? data[c.after] : EOF;
    EXPECT_EQ( reader.reader.Get( &reader.reader ), next );
    SDL_RWclose( stream );
}

// The case names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P( Table, ModuleReaderOperation, testing::ValuesIn( readerCases ),
                          []( const testing::TestParamInfo<ReaderCase> &info ) { return info.param.name; } );
