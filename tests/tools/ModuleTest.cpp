// The module in data.pak and the short test module: their XM fields, their beat, how two
// other players read them, and the levels of a render through libmikmod.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <regex>

#include "DataFiles.h"
#include "demo/LastPosition.h"

namespace {

const double secondsPerPosition = 64 * 6 * 2.5 / 125;          // 7.68: 64 rows of 6 ticks at 125 BPM

// The fields of an XM file the demo relies on, read straight from its bytes.
struct XmFile {
    int version = 0;
    int orders = 0;
    int channels = 0;
    int speed = 0;
    int bpm = 0;
    std::vector<int> orderTable;
    std::vector<int> rows;                                      // per pattern
    std::vector<std::vector<std::vector<int>>> notes;           // [pattern][row][channel], 0 = none
    std::vector<std::vector<std::vector<int>>> instruments;
};

int Get16( const std::string &bytes, size_t at ) {
    return static_cast<uint8_t>( bytes[at] ) | ( static_cast<uint8_t>( bytes[at + 1] ) << 8 );
}
uint32_t Get32( const std::string &bytes, size_t at ) {
    return static_cast<uint32_t>( Get16( bytes, at ) ) | ( static_cast<uint32_t>( Get16( bytes, at + 2 ) ) << 16 );
}

bool ParseXm( const std::string &bytes, XmFile &xm ) {
    if ( bytes.size() < 336 || bytes.compare( 0, 17, "Extended Module: " ) != 0 || bytes[37] != 0x1A ) {
        return false;
    }
    xm.version = Get16( bytes, 58 );
    const uint32_t headerSize = Get32( bytes, 60 );
    xm.orders = Get16( bytes, 64 );
    xm.channels = Get16( bytes, 68 );
    const int patterns = Get16( bytes, 70 );
    xm.speed = Get16( bytes, 76 );
    xm.bpm = Get16( bytes, 78 );
    for ( int i = 0; i < xm.orders; i++ ) {
        xm.orderTable.push_back( static_cast<uint8_t>( bytes[80 + i] ) );
    }
    size_t at = 60 + headerSize;
    for ( int p = 0; p < patterns; p++ ) {
        if ( at + 9 > bytes.size() ) return false;
        const int rows = Get16( bytes, at + 5 );
        const size_t packed = static_cast<size_t>( Get16( bytes, at + 7 ) );
        at += Get32( bytes, at );
        const size_t end = at + packed;
        if ( end > bytes.size() ) return false;
        xm.rows.push_back( rows );
        xm.notes.emplace_back( rows, std::vector<int>( xm.channels, 0 ) );
        xm.instruments.emplace_back( rows, std::vector<int>( xm.channels, 0 ) );
        for ( int row = 0; row < rows; row++ ) {
            for ( int channel = 0; channel < xm.channels; channel++ ) {
                int fields = 0x1F;
                if ( at < end && ( bytes[at] & 0x80 ) ) {
                    fields = bytes[at++] & 0x1F;
                }
                int values[5] = {};
                for ( int field = 0; field < 5; field++ ) {
                    if ( fields & ( 1 << field ) ) {
                        if ( at >= end ) return false;
                        values[field] = static_cast<uint8_t>( bytes[at++] );
                    }
                }
                xm.notes[p][row][channel] = values[0];
                xm.instruments[p][row][channel] = values[1];
            }
        }
        if ( at != end ) return false;
    }
    return true;
}

// On every beat row of every position some channel strikes a note: the pictures pulse with it.
void ExpectBeatOnEveryFourthRow( const XmFile &xm ) {
    for ( int position = 0; position < xm.orders; position++ ) {
        const int pattern = xm.orderTable[position];
        for ( int row = 0; row < xm.rows[pattern]; row += 4 ) {
            const int note = xm.notes[pattern][row][0];
            EXPECT_TRUE( note > 0 && note < 97 && xm.instruments[pattern][row][0] == 1 )
                << "no kick at position " << position << " row " << row;
        }
    }
}

class Module : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = MakeTempDir( "module" );
        song = folder + "/zik.xm";
        std::ofstream( song, std::ios::binary ) << ReadMember( dataPakPath, "data/zik.xm" );
        shortSong = folder + "/short.xm";
        RunTool( DATAGEN_PATH, { "--short-module", shortSong } );
    }
    static void TearDownTestSuite() { RemoveTree( folder ); }

    static XmFile Parse( const std::string &path ) {
        XmFile xm;
        EXPECT_TRUE( ParseXm( ReadFile( path ), xm ) ) << path;
        return xm;
    }

    static std::string folder;
    static std::string song;
    static std::string shortSong;
};
std::string Module::folder;
std::string Module::song;
std::string Module::shortSong;

double Field( const std::string &text, const std::string &pattern ) {
    std::smatch match;
    const std::regex expression( pattern );
    if ( !std::regex_search( text, match, expression ) ) {
        ADD_FAILURE() << "no " << pattern << " in:\n" << text;
        return -1.0;
    }
    return std::stod( match[1] );
}

}  // namespace

TEST_F( Module, HeaderPatternsAndBeat ) {
    const XmFile xm = Parse( song );
    EXPECT_EQ( xm.version, 0x0104 );
    EXPECT_GE( xm.orders, songPositions );
    EXPECT_GE( xm.channels, 4 );
    EXPECT_LE( xm.channels, 16 );
    EXPECT_EQ( xm.speed, 6 );
    EXPECT_EQ( xm.bpm, 125 );
    ASSERT_EQ( xm.orderTable.size(), static_cast<size_t>( xm.orders ) );
    for ( int position = 0; position < lastPosition; position++ ) {
        EXPECT_EQ( xm.rows[xm.orderTable[position]], 64 ) << "position " << position;
    }
    EXPECT_LE( xm.rows[xm.orderTable[lastPosition]], 64 );
    ExpectBeatOnEveryFourthRow( xm );
}

TEST_F( Module, ShortModuleRunsTheTimelineInSeconds ) {
    const XmFile xm = Parse( shortSong );
    EXPECT_EQ( xm.orders, songPositions );
    EXPECT_EQ( xm.speed, 1 );
    EXPECT_EQ( xm.bpm, 125 );
    for ( int position = 0; position < xm.orders; position++ ) {
        EXPECT_EQ( xm.rows[xm.orderTable[position]], 16 );
    }
    ExpectBeatOnEveryFourthRow( xm );
    const ProcessResult info = RunTool( OPENMPT123_PATH, { "--info", shortSong } );
    EXPECT_NEAR( Field( info.out, "Duration\\.+: 00:0(\\d+\\.\\d+)" ), songPositions * 16 * 0.02, 0.05 ) << info.out;
}

TEST_F( Module, OpenMptReadsItWithoutWarnings ) {
    const XmFile xm = Parse( song );
    const ProcessResult info = RunTool( OPENMPT123_PATH, { "--info", song } );
    EXPECT_EQ( info.exitCode, 0 );
    EXPECT_EQ( info.err, "" );
    EXPECT_EQ( info.out.find( "arning" ), std::string::npos ) << info.out;
    EXPECT_EQ( Field( info.out, "Orders\\.+: (\\d+)" ), xm.orders );
    EXPECT_EQ( Field( info.out, "Channels\\.+: (\\d+)" ), xm.channels );
    const double minutes = Field( info.out, "Duration\\.+: (\\d+):" );
    const double seconds = minutes * 60 + Field( info.out, "Duration\\.+: \\d+:(\\d+\\.\\d+)" );
    // The demo ends where its last position begins; the coda after it is short.
    const double coda = seconds - lastPosition * secondsPerPosition;
    EXPECT_GT( coda, 0.5 );
    EXPECT_LT( coda, secondsPerPosition );
}

TEST_F( Module, XmpReadsItWithoutWarnings ) {
    const XmFile xm = Parse( song );
    const ProcessResult info = RunTool( XMP_PATH, { "--load-only", "--verbose", song } );
    EXPECT_EQ( info.exitCode, 0 );
    const std::string all = info.out + info.err;
    EXPECT_EQ( all.find( "arning" ), std::string::npos ) << all;
    EXPECT_EQ( Field( all, "Module length: (\\d+) patterns" ), xm.orders );
    EXPECT_EQ( Field( all, "Channels +: (\\d+)" ), xm.channels );
    const double seconds = Field( all, "Duration +: (\\d+)min" ) * 60 + Field( all, "Duration +: \\d+min(\\d+)s" );
    // Whole seconds: the coda after the last position's start is a few seconds long.
    EXPECT_GT( seconds, lastPosition * secondsPerPosition );
    EXPECT_LT( seconds, songPositions * secondsPerPosition );
}

// Rendered the way the demo plays it (libmikmod, player volume 60): every position lasts its
// 7.68 s and is neither clipped nor near-silent; sox measures the whole file the same way.
TEST_F( Module, LevelsOfALibmikmodRender ) {
    const std::string wav = folder + "/zik.wav";
    const ProcessResult render = RunTool( RENDER_MODULE_PATH, { song, wav } );
    ASSERT_EQ( render.exitCode, 0 ) << render.err;
    const std::regex line( "position (\\d+) peak (\\S+) dBFS rms (\\S+) dBFS seconds (\\S+)" );
    int positions = 0;
    for ( std::sregex_iterator it( render.out.begin(), render.out.end(), line ), end; it != end; ++it, positions++ ) {
        const int position = std::stoi( ( *it )[1] );
        SCOPED_TRACE( "position " + std::to_string( position ) );
        EXPECT_EQ( position, positions );
        EXPECT_LT( std::stod( ( *it )[2] ), -3.0 );
        EXPECT_GT( std::stod( ( *it )[3] ), -32.0 );
        if ( position < lastPosition ) {
            EXPECT_NEAR( std::stod( ( *it )[4] ), secondsPerPosition, 0.02 );
        }
    }
    EXPECT_GE( positions, songPositions ) << render.out;
    EXPECT_EQ( Field( render.out, "clipped (\\d+)" ), 0 );

    const ProcessResult stats = RunTool( SOX_PATH, { wav, "-n", "stats" } );
    EXPECT_EQ( stats.exitCode, 0 );
    const double peak = Field( stats.err, "Pk lev dB +(-?\\d+\\.\\d+)" );
    const double rms = Field( stats.err, "RMS lev dB +(-?\\d+\\.\\d+)" );
    EXPECT_LT( peak, -3.0 );
    EXPECT_GT( rms, -30.0 );
    EXPECT_NEAR( Field( stats.err, "Length s +(\\d+\\.\\d+)" ), lastPosition * secondsPerPosition, secondsPerPosition );
}
