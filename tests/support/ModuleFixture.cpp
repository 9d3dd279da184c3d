// The fixtures' modules: the data generator's own XM writer, fed a small song of one channel.
#include "support/ModuleFixture.h"

#include "datagen/XmModule.h"   // XmModule, EncodeXm

namespace {

const int sampleLength = 64;            // frames of the square wave, one byte each
const int squarePeriod = 16;            // frames
const int16_t squareLevel = 80 * 256;   // full 16-bit scale; stored as 80 in 8 bits
const int noteC4 = 49;                  // XM note numbers start at 1 for C-0
const int fullVolume = 0x50;            // volume column: set volume 64
const int positionJump = 0x0B;          // effect Bxx

XmPattern MakePattern( const ModuleShape &shape, int pattern ) {
    XmPattern made( shape.rows, 1 );
    for ( int row = 0; row < shape.rows; row++ ) {
        const bool jump = pattern == 0 && row == 0 && shape.jumpTo >= 0;
        if ( ( shape.notes && ( row & 3 ) == 0 ) || jump ) {
            XmCell &cell = made.At( row, 0 );
            cell.note = noteC4 + ( row & 12 );
            cell.instrument = 1;
            cell.volume = fullVolume;
            cell.effect = jump ? positionJump : 0;
            cell.param = jump ? shape.jumpTo : 0;
        }
    }
    return made;
}

// A looped 8-bit square wave, played for every note.
XmInstrument SquareInstrument() {
    XmInstrument square;
    square.name = "square";
    square.sample.name = "square";
    square.sample.sixteenBit = false;
    for ( int i = 0; i < sampleLength; i++ ) {
        square.sample.data.push_back( ( i % squarePeriod ) < squarePeriod / 2 ? squareLevel : -squareLevel );
    }
    square.sample.loopLength = sampleLength;
    return square;
}

}  // namespace

std::string MakeModule( const ModuleShape &shape ) {
    XmModule module;
    module.name = "fixture";
    module.channels = 1;
    module.speed = shape.speed;
    module.bpm = shape.bpm;
    module.restart = shape.restart;
    for ( int i = 0; i < shape.orders; i++ ) {
        module.orders.push_back( i );
        module.patterns.push_back( MakePattern( shape, i ) );
    }
    module.instruments.push_back( SquareInstrument() );
    return EncodeXm( module );
}
