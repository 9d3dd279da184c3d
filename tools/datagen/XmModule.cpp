/*
 * Serialises an in-memory tracker module into the byte string of an XM file. EncodeXm writes the
 * fixed header and the 256-byte order table, then each pattern, then each instrument with its
 * sample header and waveform. The helpers share no state: they append to one output string, so the
 * order of the calls is the file layout. Sizes come before the data they describe, so the size
 * constants must match the bytes the helpers write.
 */
#include "XmModule.h"

#include <cassert>

#include "base/LittleEndian.h"

namespace {

const int xmVersion = 0x0104;
const int headerSize = 276;             // from the header-size field to the end of the order table
const int patternHeaderSize = 9;
const int instrumentHeaderSize = 263;   // with one sample
const int sampleHeaderSize = 40;
const int envelopePoints = 12;

// Writes exactly width bytes: longer text is cut, shorter text is padded with zeros. Text that
// fills the field gets no terminator.
void PutText( std::string &out, const std::string &text, size_t width ) {
    std::string field = text.substr( 0, width );
    field.resize( width, '\0' );
    out += field;
}

// A cell in the packed form: a flag byte naming the fields that follow.
void PutCell( std::string &out, const XmCell &cell ) {
    // An empty cell becomes the single byte 0x80. Note 49 with instrument 1 gives flags 1 | 2, so
    // the bytes are 0x83, 49, 1. The fields must follow in the order of their bits.
    const int fields = ( cell.note != 0 ? 1 : 0 ) | ( cell.instrument != 0 ? 2 : 0 ) |
                       ( cell.volume != 0 ? 4 : 0 ) | ( cell.effect != 0 ? 8 : 0 ) |
                       ( cell.param != 0 ? 16 : 0 );
    Put8( out, 0x80 | fields );
    if ( cell.note != 0 ) Put8( out, cell.note );
    if ( cell.instrument != 0 ) Put8( out, cell.instrument );
    if ( cell.volume != 0 ) Put8( out, cell.volume );
    if ( cell.effect != 0 ) Put8( out, cell.effect );
    if ( cell.param != 0 ) Put8( out, cell.param );
}

// Cells are packed into a separate string first because their byte count precedes them in the
// header. That count has 16 bits, and a cell takes at most 6 bytes.
void PutPattern( std::string &out, const XmPattern &pattern ) {
    std::string data;
    for ( const XmCell &cell : pattern.cells ) {
        PutCell( data, cell );
    }
    Put32( out, patternHeaderSize );
    Put8( out, 0 );                                 // packing type
    Put16( out, pattern.rows );
    Put16( out, static_cast<int>( data.size() ) );
    out += data;
}

// Takes 48 bytes whatever the number of points, since the fields after it sit at fixed offsets.
void PutEnvelope( std::string &out, const XmEnvelope &envelope ) {
    assert( envelope.points.size() <= envelopePoints );
    for ( int i = 0; i < envelopePoints; i++ ) {
        const bool used = i < static_cast<int>( envelope.points.size() );
        Put16( out, used ? envelope.points[i].first : 0 );
        Put16( out, used ? envelope.points[i].second : 0 );
    }
}

// Bit 0 turns the envelope on, bit 1 the sustain, bit 2 the loop. The instrument stores a missing
// index (-1) as 0, so only these bits tell "none" from point 0. Sustain without a loop gives 3.
int EnvelopeFlags( const XmEnvelope &envelope ) {
    if ( envelope.points.empty() ) {
        return 0;
    }
    return 1 | ( envelope.sustain >= 0 ? 2 : 0 ) | ( envelope.loopStart >= 0 ? 4 : 0 );
}

// Samples are stored as differences between neighbours, in 8 or 16 bits.
void PutSampleData( std::string &out, const XmSample &sample ) {
    int previous = 0;
    for ( int16_t value : sample.data ) {
        // Differences are taken between the stored values, so dropping the low 8 bits adds no
        // drift: 0x1234, 0x1100 become 18, 17 and are written as 18, -1.
        const int stored = sample.sixteenBit ? value : value >> 8;
        if ( sample.sixteenBit ) {
            Put16( out, stored - previous );
        } else {
            Put8( out, stored - previous );
        }
        previous = stored;
    }
}

void PutInstrument( std::string &out, const XmInstrument &instrument ) {
    const XmSample &sample = instrument.sample;
    // Remembered because the padding below is measured from this instrument's first byte, not from
    // the start of the file.
    const size_t start = out.size();
    Put32( out, instrumentHeaderSize );
    PutText( out, instrument.name, 22 );
    Put8( out, 0 );                                 // type
    Put16( out, 1 );                                // samples
    Put32( out, sampleHeaderSize );
    out.append( 96, '\0' );                         // every note plays sample 0
    PutEnvelope( out, instrument.volumeEnvelope );
    PutEnvelope( out, XmEnvelope() );               // panning envelope, unused
    Put8( out, static_cast<int>( instrument.volumeEnvelope.points.size() ) );
    Put8( out, 0 );
    Put8( out, instrument.volumeEnvelope.sustain < 0 ? 0 : instrument.volumeEnvelope.sustain );
    Put8( out, instrument.volumeEnvelope.loopStart < 0 ? 0 : instrument.volumeEnvelope.loopStart );
    Put8( out, instrument.volumeEnvelope.loopEnd < 0 ? 0 : instrument.volumeEnvelope.loopEnd );
    Put8( out, 0 );                                 // panning sustain, loop start, loop end
    Put8( out, 0 );
    Put8( out, 0 );
    Put8( out, EnvelopeFlags( instrument.volumeEnvelope ) );
    Put8( out, 0 );                                 // panning envelope off
    Put8( out, instrument.vibratoType );
    Put8( out, instrument.vibratoSweep );
    Put8( out, instrument.vibratoDepth );
    Put8( out, instrument.vibratoRate );
    Put16( out, instrument.fadeout );
    // The fields above take 241 bytes, so this adds 22 zeros. A field added above must still fit
    // in 263 bytes, or resize would cut it off.
    out.resize( start + instrumentHeaderSize, '\0' );   // reserved to the header's size

    // Length and loop are held in frames but stored in bytes: 1000 frames of 16 bits are written
    // as 2000.
    const uint32_t frameBytes = sample.sixteenBit ? 2 : 1;
    // A zero loop length wins over pingPong. A 16-bit ping-pong sample ends up with type byte
    // 0x12.
    const int loopType = sample.loopLength == 0 ? 0 : ( sample.pingPong ? 2 : 1 );
    Put32( out, static_cast<uint32_t>( sample.data.size() ) * frameBytes );
    Put32( out, static_cast<uint32_t>( sample.loopStart ) * frameBytes );
    Put32( out, static_cast<uint32_t>( sample.loopLength ) * frameBytes );
    Put8( out, sample.volume );
    Put8( out, sample.finetune );
    Put8( out, loopType | ( sample.sixteenBit ? 0x10 : 0 ) );
    Put8( out, sample.panning );
    Put8( out, sample.relativeNote );
    Put8( out, 0 );                                 // reserved
    PutText( out, sample.name, 22 );
    PutSampleData( out, sample );
}

}  // namespace

// Allocates every cell up front, zeroed by the XmCell defaults; changing rows or channels later
// does not resize the cells.
XmPattern::XmPattern( int rowCount, int channelCount )
    : rows( rowCount ), channels( channelCount ), cells( static_cast<size_t>( rowCount * channelCount ) ) {
}

std::string EncodeXm( const XmModule &module ) {
    assert( module.orders.size() <= 256 );
    std::string out = "Extended Module: ";
    PutText( out, module.name, 20 );
    Put8( out, 0x1A );
    PutText( out, "orbivolta datagen", 20 );
    Put16( out, xmVersion );
    Put32( out, headerSize );
    Put16( out, static_cast<int>( module.orders.size() ) );
    Put16( out, module.restart );
    Put16( out, module.channels );
    Put16( out, static_cast<int>( module.patterns.size() ) );
    Put16( out, static_cast<int>( module.instruments.size() ) );
    Put16( out, 1 );                                // linear frequency table
    Put16( out, module.speed );
    Put16( out, module.bpm );
    for ( int i = 0; i < 256; i++ ) {
        Put8( out, i < static_cast<int>( module.orders.size() ) ? module.orders[i] : 0 );
    }
    for ( const XmPattern &pattern : module.patterns ) {
        // The pattern header carries no channel count, so a reader splits the cells into rows by
        // the module's count.
        assert( pattern.channels == module.channels );
        PutPattern( out, pattern );
    }
    for ( const XmInstrument &instrument : module.instruments ) {
        PutInstrument( out, instrument );
    }
    return out;
}
