#include "support/ModuleFixture.h"

#include "base/LittleEndian.h"

#include <cstdint>
#include <cstring>

namespace {

void PutText( std::string &out, const char *text, size_t width ) {
    std::string field( text );
    field.resize( width, '\0' );
    out += field;
}

const int sampleLength = 64;            // bytes of the 8-bit square wave
const int noteC4 = 49;                  // XM note numbers start at 1 for C-0

const int positionJump = 0x0B;          // effect Bxx

void PutPattern( std::string &out, const ModuleShape &shape, int pattern ) {
    std::string data;
    for ( int row = 0; row < shape.rows; row++ ) {
        const bool jump = pattern == 0 && row == 0 && shape.jumpTo >= 0;
        if ( ( shape.notes && ( row & 3 ) == 0 ) || jump ) {
            Put8( data, noteC4 + ( row & 12 ) );   // a full five-byte cell
            Put8( data, 1 );
            Put8( data, 0x50 );                 // volume 64
            Put8( data, jump ? positionJump : 0 );
            Put8( data, jump ? shape.jumpTo : 0 );
        } else {
            Put8( data, 0x80 );                 // packed, nothing follows
        }
    }
    Put32( out, 9 );                            // pattern header length
    Put8( out, 0 );                             // packing type
    Put16( out, shape.rows );
    Put16( out, static_cast<int>( data.size() ) );
    out += data;
}

void PutInstrument( std::string &out ) {
    const size_t start = out.size();
    Put32( out, 263 );                          // instrument header size
    PutText( out, "square", 22 );
    Put8( out, 0 );                             // type
    Put16( out, 1 );                            // samples
    Put32( out, 40 );                           // sample header size
    out.append( 96, '\0' );                     // every note plays sample 0
    out.append( 48 + 48, '\0' );                // envelopes, unused
    out.append( 14, '\0' );                     // envelope counts, flags, vibrato
    Put16( out, 0 );                            // fade-out
    out.resize( start + 263, '\0' );            // reserved to the header's size

    Put32( out, sampleLength );
    Put32( out, 0 );                            // loop start
    Put32( out, sampleLength );                 // loop length
    Put8( out, 64 );                            // volume
    Put8( out, 0 );                             // finetune
    Put8( out, 1 );                             // forward loop, 8-bit
    Put8( out, 128 );                           // panning
    Put8( out, 0 );                             // relative note
    Put8( out, 0 );
    PutText( out, "square", 22 );
    // Delta-encoded 8-bit square wave: +80 for half the period, -80 for the other half.
    int previous = 0;
    for ( int i = 0; i < sampleLength; i++ ) {
        const int value = ( i % 16 ) < 8 ? 80 : -80;
        Put8( out, value - previous );
        previous = value;
    }
}

}  // namespace

std::string MakeModule( const ModuleShape &shape ) {
    std::string out = "Extended Module: ";
    PutText( out, "fixture", 20 );
    Put8( out, 0x1A );
    PutText( out, "orbivolta tests", 20 );
    Put16( out, 0x0104 );
    Put32( out, 276 );                          // header size from this field on
    Put16( out, shape.orders );
    Put16( out, shape.restart );
    Put16( out, 1 );                            // channels
    Put16( out, shape.orders );                 // patterns
    Put16( out, 1 );                            // instruments
    Put16( out, 1 );                            // linear frequency table
    Put16( out, shape.speed );
    Put16( out, shape.bpm );
    for ( int i = 0; i < 256; i++ ) {
        Put8( out, i < shape.orders ? i : 0 );
    }
    for ( int i = 0; i < shape.orders; i++ ) {
        PutPattern( out, shape, i );
    }
    PutInstrument( out );
    return out;
}
