// The module in data.pak and the short test module: their XM fields, their beat, how two
// other players read them, and the levels of a render through libmikmod.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <regex>

#include "DataFiles.h"
#include "demo/LastPosition.h"

namespace {

const int rowsPerBar = 16;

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
    std::vector<std::vector<std::vector<int>>> volumes;         // volume column bytes
    std::vector<std::vector<std::vector<int>>> effects;         // effect << 8 | parameter
    struct Sample {
        std::string name;
        int relativeNote = 0;
        size_t loopStart = 0;                                   // frames; loopLength 0: not looped
        size_t loopLength = 0;
        std::vector<int> data;                                  // decoded, on the 16-bit scale
    };
    std::vector<Sample> samples;                                // the first sample of each instrument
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
        xm.volumes.emplace_back( rows, std::vector<int>( xm.channels, 0 ) );
        xm.effects.emplace_back( rows, std::vector<int>( xm.channels, 0 ) );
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
                xm.volumes[p][row][channel] = values[2];
                xm.effects[p][row][channel] = values[3] << 8 | values[4];
            }
        }
        if ( at != end ) return false;
    }
    const int instrumentCount = Get16( bytes, 72 );
    for ( int i = 0; i < instrumentCount; i++ ) {
        if ( at + 29 > bytes.size() ) return false;
        const uint32_t size = Get32( bytes, at );
        const int sampleCount = Get16( bytes, at + 27 );
        XmFile::Sample first;
        first.name = bytes.substr( at + 4, 22 ).c_str();
        if ( sampleCount == 0 ) {
            at += size;
            xm.samples.push_back( first );
            continue;
        }
        const uint32_t headerSize = Get32( bytes, at + 29 );
        at += size;
        std::vector<uint32_t> lengths;
        std::vector<bool> sixteen;
        for ( int s = 0; s < sampleCount; s++ ) {
            if ( at + headerSize > bytes.size() ) return false;
            lengths.push_back( Get32( bytes, at ) );
            sixteen.push_back( ( bytes[at + 14] & 0x10 ) != 0 );
            if ( s == 0 ) {
                first.relativeNote = static_cast<int8_t>( bytes[at + 16] );
                const size_t frameBytes = sixteen.back() ? 2 : 1;
                if ( ( bytes[at + 14] & 3 ) != 0 ) {
                    first.loopStart = Get32( bytes, at + 4 ) / frameBytes;
                    first.loopLength = Get32( bytes, at + 8 ) / frameBytes;
                }
            }
            at += headerSize;
        }
        for ( int s = 0; s < sampleCount; s++ ) {
            if ( at + lengths[s] > bytes.size() ) return false;
            int value = 0;
            for ( uint32_t b = 0; b < lengths[s]; b += sixteen[s] ? 2 : 1 ) {
                if ( sixteen[s] ) {
                    value = static_cast<int16_t>( value + static_cast<int16_t>( Get16( bytes, at + b ) ) );
                    if ( s == 0 ) first.data.push_back( value );
                } else {
                    value = static_cast<int8_t>( value + static_cast<int8_t>( bytes[at + b] ) );
                    if ( s == 0 ) first.data.push_back( value * 256 );
                }
            }
            at += lengths[s];
        }
        xm.samples.push_back( first );
    }
    return true;
}

// When each row and each position start, in seconds from the song's start, as the player steps
// through the rows: a row lasts the speed's ticks of 2.5 / BPM s, and Fxx sets the speed (below
// 0x20) or the BPM from its row on. The entry after the last is where the song ends.
struct Timing {
    std::vector<double> rows;                                   // in the order they play
    std::vector<double> positions;
};

Timing TimingOf( const XmFile &xm ) {
    int speed = xm.speed;
    int bpm = xm.bpm;
    double at = 0.0;
    Timing timing;
    for ( int position = 0; position < xm.orders; position++ ) {
        timing.positions.push_back( at );
        const int pattern = xm.orderTable[position];
        for ( int row = 0; row < xm.rows[pattern]; row++ ) {
            for ( int effect : xm.effects[pattern][row] ) {
                if ( effect >> 8 == 0xF && ( effect & 0xFF ) > 0 ) {
                    ( ( effect & 0xFF ) < 0x20 ? speed : bpm ) = effect & 0xFF;
                }
            }
            timing.rows.push_back( at );
            at += speed * 2.5 / bpm;
        }
    }
    timing.rows.push_back( at );
    timing.positions.push_back( at );
    return timing;
}

// The seconds from the start of one position to the start of another.
double Span( const XmFile &xm, int from, int to ) {
    const std::vector<double> starts = TimingOf( xm ).positions;
    return starts[to] - starts[from];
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
    // Whole bars, as many as the scene of the position needs.
    for ( int position = 0; position < xm.orders; position++ ) {
        const int rows = xm.rows[xm.orderTable[position]];
        EXPECT_GE( rows, rowsPerBar ) << "position " << position;
        EXPECT_LE( rows, 256 ) << "position " << position;
        EXPECT_EQ( rows % rowsPerBar, 0 ) << "position " << position;
    }
    ExpectBeatOnEveryFourthRow( xm );
}

// The song's positions set how long each scene lasts. The whole run, 130-165 s; the opening
// (0-2) at most 15.5 s, and long enough for the logo, which enters at x 356 and slides left at
// 0.05 px/ms, to have passed the left edge; the titles (18-19) at most 8 s; the closing scroller
// (20-24) at most 33 s and long enough for its 210 characters of 8 pixels, from x 256 at 2 px
// a 30 ms tick, to pass; the birthday texts (7-8) time to cross after their 128-tick fade-in;
// the face (3-6) as long as before the edit.
TEST_F( Module, ThePositionsLastWhatTheirScenesNeed ) {
    const XmFile xm = Parse( song );
    ASSERT_GE( xm.orders, songPositions );
    const std::string logo = ReadMember( dataPakPath, "data/vorlant.bmp" );
    ASSERT_GT( logo.size(), 26u );
    const int logoWidth = static_cast<int>( Get32( logo, 18 ) );
    const double tick = 0.03;
    EXPECT_GE( Span( xm, 0, lastPosition ), 130.0 );
    EXPECT_LE( Span( xm, 0, lastPosition ), 165.0 );
    EXPECT_LE( Span( xm, 0, 3 ), 15.5 );
    EXPECT_LE( logoWidth + 356, 0.05 * 1000.0 * Span( xm, 0, 3 ) ) << "the logo is " << logoWidth << " pixels wide";
    const double rounding = 1e-6;
    EXPECT_GE( Span( xm, 3, 7 ), 30.72 - rounding );
    EXPECT_GE( Span( xm, 7, 9 ), ( 128 + 256 ) * tick - rounding );
    EXPECT_LE( Span( xm, 18, 20 ), 8.0 );
    EXPECT_LE( Span( xm, 20, 25 ), 33.0 );
    EXPECT_GE( Span( xm, 20, 25 ), ( 256 + 210 * 8 ) / 2 * tick );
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
    const double coda = seconds - Span( xm, 0, lastPosition );
    EXPECT_GT( coda, 0.5 );
    EXPECT_LT( coda, 4.0 );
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
    EXPECT_GT( seconds, std::floor( Span( xm, 0, lastPosition ) ) );
    EXPECT_LT( seconds, Span( xm, 0, lastPosition ) + 4.0 );
}

// Every note starts from silence: for each instrument, played at the highest note the song
// gives it, every frame of its first 2 ms stays under a line rising from zero to full scale.
TEST_F( Module, EveryInstrumentRampsInFromZero ) {
    const XmFile xm = Parse( song );
    ASSERT_FALSE( xm.samples.empty() );
    std::vector<int> highest( xm.samples.size() + 1, 0 );
    for ( int position = 0; position < xm.orders; position++ ) {
        const int pattern = xm.orderTable[position];
        for ( int row = 0; row < xm.rows[pattern]; row++ ) {
            for ( int channel = 0; channel < xm.channels; channel++ ) {
                const int note = xm.notes[pattern][row][channel];
                const int instrument = xm.instruments[pattern][row][channel];
                if ( note > 0 && note < 97 && instrument > 0 && instrument < static_cast<int>( highest.size() ) ) {
                    highest[instrument] = std::max( highest[instrument], note );
                }
            }
        }
    }
    for ( size_t i = 0; i < xm.samples.size(); i++ ) {
        const XmFile::Sample &sample = xm.samples[i];
        SCOPED_TRACE( sample.name );
        ASSERT_FALSE( sample.data.empty() );
        ASSERT_GT( highest[i + 1], 0 ) << "never played";
        // Frames a second at that note (XM: 8363 Hz at C-4 with no relative note); one-shot
        // drums at C-4 play an octave lower in libmikmod, which only lengthens their ramp.
        const double rate = 8363.0 * std::pow( 2.0, ( highest[i + 1] - 49 + sample.relativeNote ) / 12.0 );
        const double rampFrames = 0.002 * rate;
        EXPECT_EQ( sample.data[0], 0 );
        for ( size_t f = 0; f < sample.data.size() && f < rampFrames; f++ ) {
            ASSERT_LE( std::abs( sample.data[f] ), 32767.0 * f / rampFrames + 256.0 ) << "frame " << f;
        }
    }
}

// No instrument adds a constant offset to the mix: each sample's mean, over its loop where it has
// one (what plays on while a note is held), is within a few steps of the 16-bit scale of zero.
TEST_F( Module, EverySampleIsCentred ) {
    const XmFile xm = Parse( song );
    ASSERT_FALSE( xm.samples.empty() );
    for ( const XmFile::Sample &sample : xm.samples ) {
        SCOPED_TRACE( sample.name );
        ASSERT_FALSE( sample.data.empty() );
        const size_t first = sample.loopLength > 0 ? sample.loopStart : 0;
        const size_t end = sample.loopLength > 0 ? sample.loopStart + sample.loopLength : sample.data.size();
        ASSERT_LE( end, sample.data.size() );
        ASSERT_LT( first, end );
        double sum = 0.0;
        for ( size_t f = first; f < end; f++ ) {
            sum += sample.data[f];
        }
        EXPECT_LT( std::fabs( sum / ( end - first ) ), 4.0 );
    }
}

// The share of a stretch of samples' energy that lies between two frequencies, from its DFT
// (Parseval: the bins' energies add up to the frames' energy).
double BandShare( const std::vector<int> &data, size_t frames, double rate, double low, double high ) {
    frames = std::min( frames, data.size() );
    double total = 0.0;
    for ( size_t f = 0; f < frames; f++ ) {
        total += static_cast<double>( data[f] ) * data[f];
    }
    double band = 0.0;
    for ( size_t k = 1; k < frames / 2; k++ ) {
        const double frequency = k * rate / frames;
        if ( frequency < low || frequency >= high ) continue;
        double re = 0.0;
        double im = 0.0;
        for ( size_t f = 0; f < frames; f++ ) {
            const double angle = 2.0 * M_PI * static_cast<double>( k * f % frames ) / frames;
            re += data[f] * std::cos( angle );
            im -= data[f] * std::sin( angle );
        }
        band += 2.0 * ( re * re + im * im ) / frames;
    }
    return band / std::max( total, 1.0 );
}

// The kick on small speakers: most of its body between 60 and 120 Hz, not below, and a click
// of 2-4 kHz in its first 12 ms. It plays at C-4 at the rate its relative note gives.
TEST_F( Module, KickCarriesOnSmallSpeakers ) {
    const XmFile xm = Parse( song );
    const auto kick = std::find_if( xm.samples.begin(), xm.samples.end(), []( const XmFile::Sample &s ) { return s.name == "kick"; } );
    ASSERT_NE( kick, xm.samples.end() );
    const double rate = 8363.0 * std::pow( 2.0, kick->relativeNote / 12.0 );
    ASSERT_LE( kick->data.size(), 0.25 * rate ) << "at most 250 ms";
    struct Band {
        const char *name;
        double seconds, low, high, atLeast, atMost;
    } bands[] = {
        { "body at 60-120 Hz", 1.0, 60.0, 120.0, 0.35, 1.0 },
        { "body below 40 Hz", 1.0, 0.0, 40.0, 0.0, 0.10 },
        { "click at 2-4 kHz in the first 12 ms", 0.012, 2000.0, 4000.0, 0.04, 1.0 },
    };
    for ( const Band &band : bands ) {
        SCOPED_TRACE( band.name );
        const double share = BandShare( kick->data, static_cast<size_t>( band.seconds * rate ), rate, band.low, band.high );
        EXPECT_GE( share, band.atLeast );
        EXPECT_LE( share, band.atMost );
    }
}

// Stereo: the voices apart (the correlation of left and right within 0.2-4 kHz, over the
// whole render and over positions of each kind of section), the kick and the bass centred.
TEST_F( Module, VoicesAreSpreadAcrossTheStereoField ) {
    const std::string wav = folder + "/spread.wav";
    ASSERT_EQ( RunTool( RENDER_MODULE_PATH, { song, wav } ).exitCode, 0 );
    auto power = [&]( const std::vector<std::string> &trim, const std::string &remix ) {
        std::vector<std::string> arguments = { wav, "-n" };
        arguments.insert( arguments.end(), trim.begin(), trim.end() );
        for ( const char *word : { "sinc", "200-4000", "remix" } ) arguments.push_back( word );
        arguments.push_back( remix );
        arguments.push_back( "stats" );
        const double rms = std::pow( 10.0, Field( RunTool( SOX_PATH, arguments ).err, "RMS lev dB +(-?\\d+\\.\\d+)" ) / 20.0 );
        return rms * rms;
    };
    const XmFile xm = Parse( song );
    const struct {
        const char *what;
        int         from;       // positions
        int         to;
    } spans[] = { { "whole song", 0, 25 }, { "intro", 1, 2 }, { "drive", 5, 6 }, { "soft", 7, 8 }, { "greetings", 9, 10 },
                  { "build", 14, 15 }, { "title", 18, 19 }, { "outro", 22, 23 } };
    for ( const auto &span : spans ) {
        SCOPED_TRACE( span.what );
        const std::vector<std::string> trim = { "trim", std::to_string( Span( xm, 0, span.from ) ),
                                                std::to_string( Span( xm, span.from, span.to ) ) };
        const double left = power( trim, "1" );
        const double right = power( trim, "2" );
        const double sum = power( trim, "1v1,2v1" );
        const double difference = power( trim, "1v1,2v-1" );
        const double correlation = ( sum - difference ) / 4.0 / std::sqrt( left * right );
        EXPECT_LT( correlation, 0.8 );
        EXPECT_GT( correlation, 0.1 );
    }
}

// The frames of a 16-bit stereo WAV file, both channels interleaved, on the scale of 1.
std::vector<double> ReadWavFrames( const std::string &path ) {
    std::ifstream in( path, std::ios::binary );
    const std::string bytes( ( std::istreambuf_iterator<char>( in ) ), std::istreambuf_iterator<char>() );
    std::vector<double> frames;
    for ( size_t at = 12; at + 8 <= bytes.size(); ) {
        const uint32_t size = Get32( bytes, at + 4 );
        if ( bytes.compare( at, 4, "data" ) == 0 ) {
            for ( size_t i = at + 8; i + 1 < bytes.size() && i < at + 8 + size; i += 2 ) {
                frames.push_back( static_cast<int16_t>( Get16( bytes, i ) ) / 32768.0 );
            }
            break;
        }
        at += 8 + size;
    }
    return frames;
}

// No note ends in a click: played alone, no channel steps by more than 2 % of full scale from
// one frame to the next at a row's start, where its notes are struck and cut, unless its own
// waveform moves as fast around that frame (four times the largest step of the four frames
// either side). Every channel of the song in turn, by libmikmod as the demo plays it.
TEST_F( Module, NoNoteIsCutWithAStep ) {
    const XmFile xm = Parse( song );
    const double rate = 44100.0;
    const std::vector<double> rowStarts = TimingOf( xm ).rows;
    for ( int channel = 0; channel < xm.channels; channel++ ) {
        SCOPED_TRACE( "channel " + std::to_string( channel ) );
        const std::string wav = folder + "/solo.wav";
        ASSERT_EQ( RunTool( RENDER_MODULE_PATH, { song, wav, std::to_string( channel ) } ).exitCode, 0 );
        const std::vector<double> frames = ReadWavFrames( wav );
        const size_t count = frames.size() / 2;
        ASSERT_GT( count, static_cast<size_t>( 60 * rate ) );
        auto step = [&]( size_t frame, int side ) { return std::fabs( frames[frame * 2 + side] - frames[( frame - 1 ) * 2 + side] ); };
        int steps = 0;
        for ( size_t i = 1; i < rowStarts.size() && rowStarts[i] * rate + 6 < count; i++ ) {
            const size_t row = static_cast<size_t>( std::lround( rowStarts[i] * rate ) );
            for ( size_t frame = row - 1; frame <= row + 1; frame++ ) {
                for ( int side = 0; side < 2; side++ ) {
                    double around = 0.0;
                    for ( size_t other = frame - 4; other <= frame + 4; other++ ) {
                        if ( other != frame ) around = std::max( around, step( other, side ) );
                    }
                    if ( step( frame, side ) > 0.02 && step( frame, side ) > 4.0 * around ) {
                        if ( steps++ < 3 ) ADD_FAILURE() << "a step of " << step( frame, side ) << " at " << frame / rate << " s";
                    }
                }
            }
        }
        EXPECT_EQ( steps, 0 );
    }
}

// Nothing drops out: in a render of the whole song, both channels are never digitally silent
// for 5 ms or more at once, from the start to the moment the last chord (in the position before
// the tail) has died away, the last frame of that position that is not silent.
TEST_F( Module, NoSilentHoleBeforeTheLastChordHasDiedAway ) {
    const std::string wav = folder + "/holes.wav";
    ASSERT_EQ( RunTool( RENDER_MODULE_PATH, { song, wav } ).exitCode, 0 );
    const std::vector<double> frames = ReadWavFrames( wav );
    const double rate = 44100.0;
    const size_t count = frames.size() / 2;
    const XmFile xm = Parse( song );
    const size_t endOfChord = static_cast<size_t>( Span( xm, 0, lastPosition ) * rate );
    ASSERT_GT( count, endOfChord );
    auto silent = [&]( size_t frame ) { return frames[frame * 2] == 0.0 && frames[frame * 2 + 1] == 0.0; };
    size_t decayed = endOfChord;
    while ( decayed > 0 && silent( decayed - 1 ) ) decayed--;
    ASSERT_GT( decayed, static_cast<size_t>( Span( xm, 0, lastPosition - 1 ) * rate ) ) << "the last chord is silent";
    const size_t shortest = static_cast<size_t>( 0.005 * rate );
    int holes = 0;
    for ( size_t frame = 0, run = 0; frame < decayed; frame++ ) {
        run = silent( frame ) ? run + 1 : 0;
        if ( run == shortest && holes++ < 3 ) ADD_FAILURE() << "silent from " << ( frame + 1 - run ) / rate << " s";
    }
    EXPECT_EQ( holes, 0 );
}

// The demo ends where the last position begins, on the last chord: it still rings a second
// before (RMS of both channels at least -45 dBFS from 1 s to 0.75 s before), no 10 ms of it is
// below -50 dBFS until the last 0.1 s, and in the last 10 ms it has died away.
TEST_F( Module, TheLastChordRingsUntilTheEnd ) {
    const std::string wav = folder + "/ending.wav";
    ASSERT_EQ( RunTool( RENDER_MODULE_PATH, { song, wav } ).exitCode, 0 );
    const std::vector<double> frames = ReadWavFrames( wav );
    const double rate = 44100.0;
    const double end = Span( Parse( song ), 0, lastPosition );
    ASSERT_GT( frames.size() / 2, static_cast<size_t>( end * rate ) );
    auto rmsDb = [&]( double from, double to ) {
        double sum = 0.0;
        size_t count = 0;
        for ( size_t i = static_cast<size_t>( from * rate ) * 2; i < static_cast<size_t>( to * rate ) * 2; i++, count++ ) {
            sum += frames[i] * frames[i];
        }
        return 10.0 * std::log10( std::max( sum / std::max<size_t>( count, 1 ), 1e-20 ) );
    };
    EXPECT_GE( rmsDb( end - 1.0, end - 0.75 ), -45.0 );
    for ( double from = end - 1.0; from + 0.01 <= end - 0.1 + 1e-9; from += 0.01 ) {
        ASSERT_GE( rmsDb( from, from + 0.01 ), -50.0 ) << "died away " << end - from << " s before the end";
    }
    EXPECT_LT( rmsDb( end - 0.01, end ), -50.0 ) << "still sounds when the demo ends";
}

// No position of the song is a copy of another: notes, instruments and volumes differ.
TEST_F( Module, NoPositionRepeatsAnother ) {
    const XmFile xm = Parse( song );
    for ( int a = 0; a < xm.orders; a++ ) {
        for ( int b = a + 1; b < xm.orders; b++ ) {
            const int pa = xm.orderTable[a];
            const int pb = xm.orderTable[b];
            EXPECT_FALSE( pa == pb || ( xm.notes[pa] == xm.notes[pb] && xm.instruments[pa] == xm.instruments[pb] &&
                                        xm.volumes[pa] == xm.volumes[pb] ) )
                << "positions " << a << " and " << b;
        }
    }
}

// Rendered the way the demo plays it (libmikmod, player volume 60): every position lasts as long
// as its rows and tempo say and is neither clipped nor near-silent, but for position 25, the
// silent tail after the demo's end. sox measures the whole file the same way.
TEST_F( Module, LevelsOfALibmikmodRender ) {
    const XmFile xm = Parse( song );
    const std::string wav = folder + "/zik.wav";
    const ProcessResult render = RunTool( RENDER_MODULE_PATH, { song, wav } );
    ASSERT_EQ( render.exitCode, 0 ) << render.err;
    const std::regex line( "position (\\d+) peak (\\S+) dBFS rms (\\S+) dBFS seconds (\\S+) tail (\\S+) dBFS" );
    int positions = 0;
    for ( std::sregex_iterator it( render.out.begin(), render.out.end(), line ), end; it != end; ++it, positions++ ) {
        const int position = std::stoi( ( *it )[1] );
        SCOPED_TRACE( "position " + std::to_string( position ) );
        EXPECT_EQ( position, positions );
        EXPECT_LT( std::stod( ( *it )[2] ), -1.0 );
        if ( position < lastPosition ) {
            EXPECT_GT( std::stod( ( *it )[3] ), -32.0 );
        } else {
            EXPECT_LT( std::stod( ( *it )[3] ), -40.0 );
        }
        if ( position < lastPosition ) {
            EXPECT_NEAR( std::stod( ( *it )[4] ), Span( xm, position, position + 1 ), 0.02 );
        }
    }
    EXPECT_GE( positions, songPositions ) << render.out;
    EXPECT_EQ( Field( render.out, "clipped (\\d+)" ), 0 );

    const ProcessResult stats = RunTool( SOX_PATH, { wav, "-n", "stats" } );
    EXPECT_EQ( stats.exitCode, 0 );
    const double peak = Field( stats.err, "Pk lev dB +(-?\\d+\\.\\d+)" );
    const double rms = Field( stats.err, "RMS lev dB +(-?\\d+\\.\\d+)" );
    EXPECT_LT( peak, -1.0 );
    EXPECT_GT( rms, -24.0 );
    EXPECT_NEAR( Field( stats.err, "Length s +(\\d+\\.\\d+)" ), Span( xm, 0, songPositions ), 0.1 );
}

namespace {

// The song as the pattern data tells it, position by position: what its instruments strike.
struct Score {
    const XmFile &xm;

    int InstrumentNamed( const std::string &name ) const {
        for ( size_t i = 0; i < xm.samples.size(); i++ ) {
            if ( xm.samples[i].name == name ) return static_cast<int>( i ) + 1;
        }
        ADD_FAILURE() << "no instrument " << name;
        return -1;
    }
    // The channels on which the instrument is struck anywhere in the song.
    std::vector<int> ChannelsOf( const std::string &name ) const {
        const int instrument = InstrumentNamed( name );
        std::vector<int> channels;
        for ( int channel = 0; channel < xm.channels; channel++ ) {
            bool used = false;
            for ( int position = 0; position < xm.orders && !used; position++ ) {
                for ( const auto &row : xm.instruments[xm.orderTable[position]] ) {
                    used = used || row[channel] == instrument;
                }
            }
            if ( used ) channels.push_back( channel );
        }
        return channels;
    }
    int Rows( int position ) const { return xm.rows[xm.orderTable[position]]; }
    // The channel on which the instrument is struck most often, -1 if nowhere.
    int BusiestChannelOf( const std::string &name ) const {
        const int instrument = InstrumentNamed( name );
        int busiest = -1;
        int most = 0;
        for ( int channel = 0; channel < xm.channels; channel++ ) {
            int strikes = 0;
            for ( int position = 0; position < xm.orders; position++ ) {
                for ( const auto &row : xm.instruments[xm.orderTable[position]] ) {
                    strikes += row[channel] == instrument;
                }
            }
            if ( strikes > most ) {
                most = strikes;
                busiest = channel;
            }
        }
        return busiest;
    }
    // The note struck at that place (tied notes too), 0 for none or a key-off.
    int Note( int position, int row, int channel ) const {
        const int note = xm.notes[xm.orderTable[position]][row][channel];
        return note < 97 ? note : 0;
    }
    bool Struck( int position, int row, int channel, int instrument ) const {
        const int pattern = xm.orderTable[position];
        return Note( position, row, channel ) > 0 && xm.instruments[pattern][row][channel] == instrument &&
               xm.volumes[pattern][row][channel] != 0x10;
    }
    // The drums of some rows as text: a letter per drum struck audibly, a bar between rows.
    std::string Drums( int position, int from, int to ) const {
        to = std::min( to, Rows( position ) );
        std::string text;
        for ( int row = from; row < to; row++ ) {
            for ( const char *name : { "kick", "snare", "tom" } ) {
                const int instrument = InstrumentNamed( name );
                for ( int channel = 0; channel < xm.channels; channel++ ) {
                    if ( Struck( position, row, channel, instrument ) ) text += name[0];
                }
            }
            text += '|';
        }
        return text;
    }
    // The pitch classes the bass and the pad strike in one bar of 16 rows.
    std::set<int> Harmony( int position, int bar ) const {
        std::set<int> classes;
        std::vector<int> channels = ChannelsOf( "pad" );
        for ( int channel : ChannelsOf( "bass" ) ) channels.push_back( channel );
        for ( int row = bar * 16; row < bar * 16 + 16; row++ ) {
            for ( int channel : channels ) {
                if ( Note( position, row, channel ) > 0 ) classes.insert( ( Note( position, row, channel ) - 1 ) % 12 );
            }
        }
        return classes;
    }
};

// The scenes' positions whose music the tests below name.
const int greetingsFirst = 9, greetingsLast = 11;

}  // namespace

// The drums follow the song: at least three grooves (the kick and the snare of a position's
// first bar), each held over two positions or more, and a fill ending at least every
// second position, its last eight rows' drums differing from the same rows of the bar before
// (in a position of one bar, from the bar's first half).
TEST_F( Module, DrumsChangeWithTheSectionsAndFillPhraseEnds ) {
    const XmFile xm = Parse( song );
    const Score score{ xm };
    std::set<std::string> held;
    bool filledBefore = true;
    for ( int position = 0; position < lastPosition; position++ ) {
        SCOPED_TRACE( "position " + std::to_string( position ) );
        // The first bar, or the first half of a position of one bar: the rest of it may be a fill.
        const int groove = std::min( rowsPerBar, score.Rows( position ) - 8 );
        if ( position > 0 && score.Drums( position, 0, groove ) == score.Drums( position - 1, 0, groove ) ) {
            held.insert( score.Drums( position, 0, groove ) );
        }
        const int rows = score.Rows( position );
        const int before = rows >= 2 * rowsPerBar ? rows - 24 : rows - 16;
        const bool filled = score.Drums( position, rows - 8, rows ) != score.Drums( position, before, before + 8 );
        EXPECT_TRUE( filled || filledBefore ) << "two positions in a row end without a fill";
        filledBefore = filled;
    }
    EXPECT_GE( held.size(), 3u );
}

// The greetings are the B section: no bar's chord there is one of the other positions' (bass
// and pad together), two in three of them or more are sevenths (four pitch classes), and the pad plays at
// least a fourth above its register elsewhere.
TEST_F( Module, TheBSectionHasItsOwnChordsAndRegister ) {
    const XmFile xm = Parse( song );
    const Score score{ xm };
    std::set<std::set<int>> elsewhere;
    double padSum[2] = {};
    int padCount[2] = {};
    const std::vector<int> pads = score.ChannelsOf( "pad" );
    ASSERT_EQ( pads.size(), 3u );
    for ( int position = 0; position < lastPosition; position++ ) {
        const bool greeting = position >= greetingsFirst && position <= greetingsLast;
        for ( int row = 0; row < score.Rows( position ); row++ ) {
            for ( int channel : pads ) {
                if ( score.Note( position, row, channel ) > 0 ) {
                    padSum[greeting] += score.Note( position, row, channel );
                    padCount[greeting]++;
                }
            }
        }
        if ( !greeting ) {
            for ( int bar = 0; bar < score.Rows( position ) / rowsPerBar; bar++ ) elsewhere.insert( score.Harmony( position, bar ) );
        }
    }
    int sevenths = 0;
    int bars = 0;
    for ( int position = greetingsFirst; position <= greetingsLast; position++ ) {
        for ( int bar = 0; bar < score.Rows( position ) / rowsPerBar; bar++, bars++ ) {
            SCOPED_TRACE( "position " + std::to_string( position ) + " bar " + std::to_string( bar ) );
            EXPECT_EQ( elsewhere.count( score.Harmony( position, bar ) ), 0u );
            sevenths += score.Harmony( position, bar ).size() == 4;
        }
    }
    EXPECT_GE( sevenths * 3, bars * 2 );
    ASSERT_GT( padCount[0] * padCount[1], 0 );
    EXPECT_GE( padSum[1] / padCount[1] - padSum[0] / padCount[0], 5.0 );
}

// The pad's voicings move: no three-note voicing opens more than four positions, and its
// lowest voice moves through at least an octave over the song.
TEST_F( Module, PadVoicingsMoveThroughTheSong ) {
    const XmFile xm = Parse( song );
    const Score score{ xm };
    const std::vector<int> pads = score.ChannelsOf( "pad" );
    std::map<std::vector<int>, int> openings;
    int lowest = 1000, highest = 0;
    for ( int position = 0; position < lastPosition; position++ ) {
        std::vector<int> voicing;
        for ( int channel : pads ) {
            if ( score.Note( position, 0, channel ) > 0 ) voicing.push_back( score.Note( position, 0, channel ) );
        }
        std::sort( voicing.begin(), voicing.end() );
        if ( voicing.size() == 3 ) {
            openings[voicing]++;
            lowest = std::min( lowest, voicing[0] );
            highest = std::max( highest, voicing[0] );
        }
    }
    for ( const auto &opening : openings ) {
        EXPECT_LE( opening.second, 4 ) << "the voicing from note " << opening.first[0];
    }
    EXPECT_GE( highest - lowest, 12 );
}

// Above the lead's melodies the bell plays a line of its own: in every position with both, three
// different notes, none on the pitch class the lead sounds then. And the hook: the lead's first
// bar recurs, at any octave, as the first bar of the lead or the bell in four positions or more,
// the first of them starting within the song's first 15 s.
TEST_F( Module, ACounterMelodyAndAHookThatRecurs ) {
    const XmFile xm = Parse( song );
    const Score score{ xm };
    const int lead = score.BusiestChannelOf( "lead" );
    const int bell = score.BusiestChannelOf( "bell" );
    ASSERT_GE( lead, 0 );
    ASSERT_GE( bell, 0 );
    auto bar = [&]( int position, int channel ) {
        std::vector<int> notes;
        for ( int row = 0; row < 16; row++ ) notes.push_back( score.Note( position, row, channel ) );
        const int first = notes[0];
        for ( int &note : notes ) note = note > 0 && first > 0 ? note - first : -1000;
        return first > 0 ? notes : std::vector<int>();
    };
    std::vector<int> hook;
    for ( int position = 0; position < lastPosition && hook.empty(); position++ ) hook = bar( position, lead );
    ASSERT_FALSE( hook.empty() );
    int together = 0;
    int hooks = 0;
    int firstHook = -1;
    for ( int position = 0; position < lastPosition; position++ ) {
        SCOPED_TRACE( "position " + std::to_string( position ) );
        if ( bar( position, lead ) == hook || bar( position, bell ) == hook ) {
            hooks++;
            if ( firstHook < 0 ) firstHook = position;
        }
        std::set<int> bellNotes;
        int leadNotes = 0;
        int sounding = 0;
        for ( int row = 0; row < score.Rows( position ); row++ ) {
            if ( score.Note( position, row, lead ) > 0 ) sounding = score.Note( position, row, lead );
            if ( xm.notes[xm.orderTable[position]][row][lead] == 97 ) sounding = 0;
            leadNotes += score.Note( position, row, lead ) > 0;
            const int note = score.Note( position, row, bell );
            if ( note > 0 && sounding > 0 ) {
                bellNotes.insert( note );
                EXPECT_NE( ( note - 1 ) % 12, ( sounding - 1 ) % 12 ) << "row " << row;
            }
        }
        if ( leadNotes >= 4 && !bellNotes.empty() ) {
            together++;
            EXPECT_GE( bellNotes.size(), 3u );
        }
    }
    EXPECT_GE( together, 4 );
    EXPECT_GE( hooks, 4 );
    ASSERT_GE( firstHook, 0 );
    EXPECT_LE( Span( xm, 0, firstHook ), 15.0 );
}
