// The generator's SoundFont 2 reader on a small font written here: which zone plays a key, and
// the frames, root key, tuning and loop it gives for it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "datagen/SoundFont.h"

namespace {

void Put16( std::string &out, int value ) {
    out += static_cast<char>( value & 0xFF );
    out += static_cast<char>( ( value >> 8 ) & 0xFF );
}

void Put32( std::string &out, uint32_t value ) {
    Put16( out, static_cast<int>( value & 0xFFFF ) );
    Put16( out, static_cast<int>( value >> 16 ) );
}

void PutName( std::string &out, const std::string &name ) {
    std::string field = name;
    field.resize( 20, '\0' );
    out += field;
}

std::string Chunk( const std::string &id, const std::string &content ) {
    std::string out = id;
    Put32( out, static_cast<uint32_t>( content.size() ) );
    return out + content + ( content.size() % 2 != 0 ? std::string( 1, '\0' ) : "" );
}

std::string List( const std::string &type, const std::string &content ) { return Chunk( "LIST", type + content ); }

struct Generator {
    int type, amount;
};
using Zone = std::vector<Generator>;

// The bag and generator tables of a list of zones, the terminal records included.
void PutZones( const std::vector<Zone> &zones, std::string &bags, std::string &generators, int &bagCount, int &generatorCount ) {
    for ( const Zone &zone : zones ) {
        Put16( bags, generatorCount );
        Put16( bags, 0 );
        bagCount++;
        for ( const Generator &generator : zone ) {
            Put16( generators, generator.type );
            Put16( generators, generator.amount & 0xFFFF );
            generatorCount++;
        }
    }
}

int Range( int low, int high ) { return low | ( high << 8 ); }

// One preset 0:5 ("keys") over one instrument of two samples: "low" (frames 1..8, its own key
// 60, played from key 59 down, root key overridden to 48, looped from the global zone) and
// "high" (frames 101..112, key 72, a correction of -5 cents, coarse tune +1, played from key 60
// up at velocities up to 100, its loop moved on by 2 frames). The preset adds 10 cents.
std::string SmallFont() {
    const std::vector<Zone> presetZones = {
        { { 52, 10 } },                                     // global: fine tune +10 cents
        { { 43, Range( 0, 127 ) }, { 41, 0 } },
    };
    const std::vector<Zone> instrumentZones = {
        { { 54, 1 } },                                      // global: looped
        { { 43, Range( 0, 59 ) }, { 58, 48 }, { 53, 0 } },
        { { 43, Range( 60, 127 ) }, { 44, Range( 0, 100 ) }, { 51, 1 }, { 2, 2 }, { 53, 1 } },
    };
    std::string pbag, pgen, ibag, igen;
    int presetBags = 0, presetGenerators = 0, instrumentBags = 0, instrumentGenerators = 0;
    PutZones( presetZones, pbag, pgen, presetBags, presetGenerators );
    PutZones( instrumentZones, ibag, igen, instrumentBags, instrumentGenerators );
    Put16( pbag, presetGenerators );
    Put16( pbag, 0 );
    Put32( pgen, 0 );
    Put16( ibag, instrumentGenerators );
    Put16( ibag, 0 );
    Put32( igen, 0 );

    std::string phdr;
    for ( int preset = 0; preset < 2; preset++ ) {
        PutName( phdr, preset == 0 ? "keys" : "EOP" );
        Put16( phdr, preset == 0 ? 5 : 0 );                 // preset number
        Put16( phdr, 0 );                                   // bank
        Put16( phdr, preset == 0 ? 0 : presetBags );
        Put32( phdr, 0 );
        Put32( phdr, 0 );
        Put32( phdr, 0 );
    }
    std::string inst;
    PutName( inst, "keys" );
    Put16( inst, 0 );
    PutName( inst, "EOI" );
    Put16( inst, instrumentBags );

    std::string smpl;
    for ( int frame = 0; frame < 8; frame++ ) Put16( smpl, 1 + frame );
    for ( int frame = 0; frame < 12; frame++ ) Put16( smpl, 101 + frame );
    std::string shdr;
    struct Header {
        const char *name;
        uint32_t start, end, loopStart, loopEnd;
        int key, correction;
    } headers[] = { { "low", 0, 8, 2, 6, 60, 0 }, { "high", 8, 20, 10, 18, 72, -5 }, { "EOS", 0, 0, 0, 0, 0, 0 } };
    for ( const Header &header : headers ) {
        PutName( shdr, header.name );
        Put32( shdr, header.start );
        Put32( shdr, header.end );
        Put32( shdr, header.loopStart );
        Put32( shdr, header.loopEnd );
        Put32( shdr, 44100 );
        shdr += static_cast<char>( header.key );
        shdr += static_cast<char>( header.correction );
        Put16( shdr, 0 );
        Put16( shdr, 1 );
    }
    const std::string body = List( "INFO", Chunk( "ifil", std::string( "\2\0\1\0", 4 ) ) ) + List( "sdta", Chunk( "smpl", smpl ) ) +
                             List( "pdta", Chunk( "phdr", phdr ) + Chunk( "pbag", pbag ) + Chunk( "pmod", "" ) + Chunk( "pgen", pgen ) +
                                               Chunk( "inst", inst ) + Chunk( "ibag", ibag ) + Chunk( "imod", "" ) +
                                               Chunk( "igen", igen ) + Chunk( "shdr", shdr ) );
    std::string file = "RIFF";
    Put32( file, static_cast<uint32_t>( 4 + body.size() ) );
    return file + "sfbk" + body;
}

std::string WriteTemporary( const std::string &name, const std::string &content ) {
    const std::string path = std::string( ORBIVOLTA_BINARY_DIR ) + "/" + name;
    std::ofstream( path, std::ios::binary ) << content;
    return path;
}

}  // namespace

TEST( SoundFont, FindsTheZoneOfAKeyWithItsFramesTuningAndLoop ) {
    SoundFont font;
    std::string error;
    ASSERT_TRUE( font.Open( WriteTemporary( "small.sf2", SmallFont() ), error ) ) << error;
    struct Case {
        int key, velocity;
        const char *name;
        int firstFrame, frames;
        double rootKey;
        int loopStart, loopEnd;
    } cases[] = {
        { 40, 100, "low", 1, 8, 48.0 - 0.10, 2, 6 },            // the overriding root key
        { 59, 127, "low", 1, 8, 48.0 - 0.10, 2, 6 },
        { 60, 100, "high", 101, 12, 72.0 - 1.0 - 0.10 + 0.05, 4, 10 },
    };
    for ( const Case &c : cases ) {
        SCOPED_TRACE( "key " + std::to_string( c.key ) );
        SoundFontSample sample;
        ASSERT_TRUE( font.Find( 0, 5, c.key, c.velocity, sample, error ) ) << error;
        EXPECT_EQ( sample.name, c.name );
        ASSERT_EQ( sample.frames.size(), static_cast<size_t>( c.frames ) );
        EXPECT_EQ( sample.frames.front(), c.firstFrame );
        EXPECT_EQ( sample.frames.back(), c.firstFrame + c.frames - 1 );
        EXPECT_EQ( sample.rate, 44100 );
        EXPECT_NEAR( sample.rootKey, c.rootKey, 1e-9 );
        EXPECT_TRUE( sample.looped );
        EXPECT_EQ( sample.loopStart, c.loopStart );
        EXPECT_EQ( sample.loopEnd, c.loopEnd );
    }
}

TEST( SoundFont, SaysWhatItCannotFind ) {
    SoundFont font;
    std::string error;
    EXPECT_FALSE( font.Open( WriteTemporary( "not.sf2", std::string( "RIFF\4\0\0\0WAVE", 12 ) ), error ) );
    EXPECT_NE( error.find( "not a SoundFont 2 file" ), std::string::npos ) << error;
    EXPECT_FALSE( font.Open( std::string( ORBIVOLTA_BINARY_DIR ) + "/no-such.sf2", error ) );
    EXPECT_NE( error.find( "cannot read" ), std::string::npos ) << error;

    ASSERT_TRUE( font.Open( WriteTemporary( "small.sf2", SmallFont() ), error ) ) << error;
    struct Case {
        int bank, preset, key, velocity;
        const char *says;
    } cases[] = {
        { 0, 6, 60, 100, "no such preset" },
        { 128, 5, 60, 100, "no such preset" },
        { 0, 5, 60, 120, "no zone of preset keys plays it" },   // above the high zone's velocities
    };
    for ( const Case &c : cases ) {
        SoundFontSample sample;
        EXPECT_FALSE( font.Find( c.bank, c.preset, c.key, c.velocity, sample, error ) );
        EXPECT_NE( error.find( c.says ), std::string::npos ) << error;
    }
}
