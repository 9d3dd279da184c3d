// orbivolta-capture as a user runs it, on the build's pictures and the short test module
// (every position up to the last scene's, 16 rows each, 20 ms a row): folders, one picture, a video, and its refusals.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>  // the PNG frames read back
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CaptureFixture.h"
#include "PlainRender.h"
#include "demo/LastPosition.h"
#include "support/ModuleFixture.h"

namespace {

const size_t wavHeaderBytes = 44;

// A capture that must succeed.
void ExpectCaptured( const ProcessResult &result ) {
    ASSERT_EQ( result.exitCode, 0 ) << result.err;
    ASSERT_FALSE( result.timedOut );
}

uint32_t Read32( const std::string &bytes, size_t at ) {
    uint32_t value = 0;
    memcpy( &value, bytes.data() + at, 4 );
    return value;
}

// A folder capture that ended early: its frames.txt lists exactly the PNG frames there are,
// and sound.wav's header counts exactly the samples it holds, as long as the frames last.
void ExpectCompleteFolder( const std::string &path, const std::vector<CapturedFrame> &frames, size_t files ) {
    ASSERT_FALSE( frames.empty() );
    EXPECT_EQ( files, frames.size() + 2 );
    for ( size_t i = 0; i < frames.size(); i++ ) {
        ASSERT_EQ( frames[i].frame, static_cast<long>( i ) );
    }
    const std::string wav = ReadFile( path + "/sound.wav" );
    ASSERT_GE( wav.size(), wavHeaderBytes );
    EXPECT_EQ( Read32( wav, 4 ), wav.size() - 8 );
    EXPECT_EQ( Read32( wav, 40 ), wav.size() - wavHeaderBytes );
    const int fps = 60;
    EXPECT_EQ( static_cast<long>( wav.size() - wavHeaderBytes ), 4 * SamplesAt( FrameTime( frames.back().frame + 1, fps ) ) );
}

class ShortCapture : public CaptureFolder {
protected:
    std::vector<CapturedFrame> CaptureFolderAt( int fps, const std::string &output ) {
        const ProcessResult result = Capture( { "--fps", std::to_string( fps ), output } );
        EXPECT_EQ( result.exitCode, 0 ) << result.err;
        return ReadIndex( output );
    }
};

}  // namespace

TEST_F( ShortCapture, TwoCapturesAreByteIdentical ) {
    const ProcessResult first = Capture( { "first" } );
    const ProcessResult second = Capture( { "second" } );
    ASSERT_EQ( first.exitCode, 0 ) << first.err;
    ASSERT_EQ( second.exitCode, 0 ) << second.err;
    const std::vector<std::string> names = Listing( "first" );
    ASSERT_EQ( names, Listing( "second" ) );
    // The frames, sound.wav and frames.txt.
    ASSERT_GT( names.size(), 400u );
    for ( const std::string &name : names ) {
        EXPECT_TRUE( ReadFile( folder + "/first/" + name ) == ReadFile( folder + "/second/" + name ) ) << name;
    }
    EXPECT_NE( ReadFile( folder + "/first/frame-000100.png" ), ReadFile( folder + "/first/frame-000101.png" ) );
}

// The run lasts until the song first reaches its last position: the frames after the first are as
// many as its length times the frame rate, rounded up.
TEST_F( ShortCapture, FramesCoverTheSongUpToItsLastScene ) {
    const std::vector<SongPlace> places = SongPlaces( modulePath, lastPosition );
    ASSERT_EQ( places.back().position, lastPosition );
    const double runSeconds = places.back().sampleFrames / 44100.0;
    for ( int fps : { 60, 25 } ) {
        const std::string output = "at" + std::to_string( fps );
        const std::vector<CapturedFrame> frames = CaptureFolderAt( fps, output );
        ASSERT_GE( frames.size(), 2u );
        EXPECT_NEAR( static_cast<double>( frames.size() - 1 ), runSeconds * fps, 1.0 ) << fps << " fps";
        EXPECT_GE( FrameTime( frames.back().frame, fps ) / 1000.0, runSeconds - 1.0 / 44100 ) << fps << " fps";
        EXPECT_EQ( frames.back().position, lastPosition );
        EXPECT_EQ( frames[frames.size() - 2].position, lastPosition - 1 );
        // One PNG a frame, plus sound.wav and frames.txt.
        EXPECT_EQ( Listing( output ).size(), frames.size() + 2 ) << fps << " fps";
    }
}

// Before each frame the capture mixes through the sample of the frame's moment; after the last
// one, to the end of that frame's span.
TEST_F( ShortCapture, SoundIsAPlainRenderOfTheModule ) {
    const std::vector<CapturedFrame> frames = CaptureFolderAt( 60, "frames" );
    ASSERT_FALSE( frames.empty() );
    const std::string wav = ReadFile( folder + "/frames/sound.wav" );
    ASSERT_GE( wav.size(), wavHeaderBytes );
    EXPECT_EQ( wav.substr( 0, 4 ), "RIFF" );
    EXPECT_EQ( wav.substr( 8, 8 ), "WAVEfmt " );
    EXPECT_EQ( Read32( wav, 4 ), wav.size() - 8 );
    EXPECT_EQ( Read32( wav, 20 ), 0x00020001u );        // PCM, two channels
    EXPECT_EQ( Read32( wav, 24 ), 44100u );
    EXPECT_EQ( Read32( wav, 32 ), 0x00100004u );        // 4 bytes a frame, 16 bits
    EXPECT_EQ( wav.substr( 36, 4 ), "data" );
    const std::string samples = wav.substr( wavHeaderBytes );
    EXPECT_EQ( Read32( wav, 40 ), samples.size() );
    // As long as the frames last.
    const long totalFrames = SamplesAt( FrameTime( frames.back().frame + 1, 60 ) );
    EXPECT_EQ( static_cast<long>( samples.size() ), 4 * totalFrames );

    std::vector<int64_t> spanEnds;
    for ( const CapturedFrame &frame : frames ) {
        spanEnds.push_back( SamplesAt( frame.timeMs ) + 1 );
    }
    spanEnds.push_back( totalFrames );
    const std::string render = RenderSpans( modulePath, spanEnds );
    ASSERT_EQ( render.size(), samples.size() );
    size_t firstDifference = 0;
    while ( firstDifference < samples.size() && samples[firstDifference] == render[firstDifference] ) {
        firstDifference++;
    }
    EXPECT_EQ( firstDifference, samples.size() ) << "sample frame " << firstDifference / 4 << " differs";
}

// Each frame sees the song where the plain render has it at the frame's moment; at 60 fps (a
// frame every 16 or 17 ms, a row every 20 ms) that is every row, the beat rows included.
TEST_F( ShortCapture, EveryBeatRowIsSeenAt60Fps ) {
    const std::vector<CapturedFrame> frames = CaptureFolderAt( 60, "frames" );
    const std::vector<SongPlace> places = SongPlaces( modulePath, lastPosition );
    ASSERT_FALSE( frames.empty() );

    // The place of the sample at the frame's moment.
    size_t place = 0;
    for ( const CapturedFrame &frame : frames ) {
        const long moment = SamplesAt( frame.timeMs );
        while ( place + 1 < places.size() && places[place + 1].sampleFrames <= moment + 1 ) {
            place++;
        }
        ASSERT_EQ( std::make_pair( frame.position, frame.row ),
                   std::make_pair( places[place].position, places[place].row ) )
            << "frame " << frame.frame << " at " << frame.timeMs << " ms";
    }

    std::set<std::pair<int, int>> seen;
    for ( const CapturedFrame &frame : frames ) {
        seen.insert( { frame.position, frame.row } );
    }
    int beatRows = 0;
    for ( const SongPlace &songPlace : places ) {
        if ( songPlace.position < lastPosition && ( songPlace.row & 3 ) == 0 ) {
            beatRows++;
            EXPECT_TRUE( seen.count( { songPlace.position, songPlace.row } ) )
                << "position " << songPlace.position << " row " << songPlace.row;
        }
    }
    // The positions of 16 rows before the last scene: four beat rows each.
    EXPECT_EQ( beatRows, lastPosition * 4 );
}

// One frame, chosen by number or by time, is the frame of the same number in a whole capture,
// and it needs no display: the capture chooses SDL's dummy driver itself.
TEST_F( ShortCapture, OneFrameNeedsNoDisplayAndIsTheSameAsInAFolder ) {
    ExpectCaptured( Capture( { "frames" } ) );
    const std::vector<std::string> noDisplay = { "SDL_VIDEODRIVER=x11", "DISPLAY=", "WAYLAND_DISPLAY=" };
    // Frame 200 happens at 3333 ms, frame 201 at 3350.
    ExpectCaptured( Capture( { "--frame", "200", "by-number.png" }, noDisplay ) );
    ExpectCaptured( Capture( { "--at", "3349", "by-time.png" }, noDisplay ) );
    const std::string expected = ReadFile( folder + "/frames/frame-000200.png" );
    ASSERT_FALSE( expected.empty() );
    EXPECT_TRUE( ReadFile( folder + "/by-number.png" ) == expected );
    EXPECT_TRUE( ReadFile( folder + "/by-time.png" ) == expected );
}

TEST_F( ShortCapture, VideoHoldsEveryFrameAndTheSound ) {
    ASSERT_STRNE( FFPROBE_PATH, "" ) << "ffprobe (Debian's ffmpeg) is not installed";
    const ProcessResult result = Capture( { "short.mp4" } );
    ASSERT_EQ( result.exitCode, 0 ) << result.err;
    EXPECT_NE( result.out.find( " frames at 60 fps" ), std::string::npos ) << result.out;
    const ProcessResult probe = RunProcess( { FFPROBE_PATH, "-v", "error", "-count_frames", "-show_entries",
                                              "stream=codec_name,width,height,nb_read_frames,sample_rate,channels",
                                              "-of", "default=noprint_wrappers=1", folder + "/short.mp4" },
                                            ProcessOptions() );
    ASSERT_EQ( probe.exitCode, 0 ) << probe.err;
    std::map<std::string, std::vector<std::string>> fields;
    std::istringstream lines( probe.out );
    std::string line;
    while ( std::getline( lines, line ) ) {
        const size_t equals = line.find( '=' );
        fields[line.substr( 0, equals )].push_back( line.substr( equals + 1 ) );
    }
    EXPECT_EQ( fields["codec_name"], ( std::vector<std::string>{ "h264", "aac" } ) ) << probe.out;
    EXPECT_EQ( fields["width"], std::vector<std::string>{ "256" } );
    EXPECT_EQ( fields["sample_rate"], std::vector<std::string>{ "44100" } );
    EXPECT_EQ( fields["channels"], std::vector<std::string>{ "2" } );
    // The same frames as a folder capture makes.
    const std::vector<CapturedFrame> frames = CaptureFolderAt( 60, "frames" );
    ASSERT_FALSE( fields["nb_read_frames"].empty() );
    EXPECT_EQ( fields["nb_read_frames"][0], std::to_string( frames.size() ) );
}

namespace {

// The picture's pixels as 8-bit red, green, blue, with its size; empty when it cannot be read.
struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

Decoded DecodePng( const std::string &path ) {
    Decoded decoded;
    SDL_Surface *picture = IMG_Load( path.c_str() );
    if ( picture == nullptr ) {
        return decoded;
    }
    decoded.width = picture->w;
    decoded.height = picture->h;
    for ( int y = 0; y < picture->h; y++ ) {
        for ( int x = 0; x < picture->w; x++ ) {
            Uint32 pixel = 0;
            memcpy( &pixel, static_cast<const Uint8 *>( picture->pixels ) + y * picture->pitch +
                                x * picture->format->BytesPerPixel, picture->format->BytesPerPixel );
            Uint8 r, g, b;
            SDL_GetRGB( pixel, picture->format, &r, &g, &b );
            decoded.rgb.insert( decoded.rgb.end(), { r, g, b } );
        }
    }
    SDL_FreeSurface( picture );
    return decoded;
}

}  // namespace

// Players read an HD video's colours as BT.709, limited range: the video is converted so and
// says so. A frame decoded by those rules has the colours of the folder's PNG of it, compared
// as the mean colour of each 8x8 block (the sharp pixels themselves are blurred by the halved
// chroma): about 1.5 of 255 apart here, where BT.601's matrix read as BT.709 is nearly 4 off.
TEST_F( ShortCapture, VideoIsConvertedAndTaggedAsBt709 ) {
    ASSERT_STRNE( FFPROBE_PATH, "" ) << "ffprobe (Debian's ffmpeg) is not installed";
    ASSERT_STRNE( FFMPEG_PATH, "" ) << "Debian's ffmpeg is not installed";
    ExpectCaptured( Capture( { "--until", "4000", "short.mp4" } ) );
    ExpectCaptured( Capture( { "--until", "4000", "frames" } ) );
    const ProcessResult probe = RunProcess( { FFPROBE_PATH, "-v", "error", "-select_streams", "v", "-show_entries",
                                              "stream=pix_fmt,color_range,color_space,color_transfer,color_primaries",
                                              "-of", "csv=p=0", folder + "/short.mp4" },
                                            ProcessOptions() );
    EXPECT_EQ( probe.out, "yuv420p,tv,bt709,bt709,bt709\n" ) << probe.err;
    const ProcessResult decode = RunProcess( { FFMPEG_PATH, "-v", "error", "-i", folder + "/short.mp4", "-vf",
                                               "select=eq(n\\,200),scale=in_color_matrix=bt709:in_range=tv:"
                                               "flags=accurate_rnd+full_chroma_int,format=rgb24",
                                               "-frames:v", "1", folder + "/decoded.png" },
                                             ProcessOptions() );
    ASSERT_EQ( decode.exitCode, 0 ) << decode.err;
    const Decoded decoded = DecodePng( folder + "/decoded.png" );
    const Decoded native = DecodePng( folder + "/frames/frame-000200.png" );
    ASSERT_EQ( decoded.rgb.size(), native.rgb.size() );
    ASSERT_FALSE( native.rgb.empty() );
    ASSERT_EQ( native.width, 256 );
    const int block = 8;
    double difference = 0.0;
    for ( int by = 0; by < 256; by += block ) {
        for ( int bx = 0; bx < 256; bx += block ) {
            for ( int channel = 0; channel < 3; channel++ ) {
                int decodedSum = 0;
                int nativeSum = 0;
                for ( int y = by; y < by + block; y++ ) {
                    for ( int x = bx; x < bx + block; x++ ) {
                        decodedSum += decoded.rgb[static_cast<size_t>( ( y * 256 + x ) * 3 + channel )];
                        nativeSum += native.rgb[static_cast<size_t>( ( y * 256 + x ) * 3 + channel )];
                    }
                }
                difference += std::abs( decodedSum - nativeSum ) / double( block * block );
            }
        }
    }
    const double meanDifference = difference / ( ( 256 / block ) * ( 256 / block ) * 3 );
    std::cout << "[ colours  ] frame 200 decoded as BT.709: its 8x8 blocks' colours " << meanDifference << " of 255 off\n";
    EXPECT_LT( meanDifference, 2.5 );
}

// --size puts the 256x256 frame into every output scaled by whole pixels and centred on black:
// in 600x520 twice, 44 px from the left and 4 from the top.
TEST_F( ShortCapture, SizedFramesHoldThePictureInWholePixelsOnBlack ) {
    ExpectCaptured( Capture( { "--frame", "200", "plain.png" } ) );
    ExpectCaptured( Capture( { "--size", "600x520", "--frame", "200", "sized.png" } ) );
    const Decoded plain = DecodePng( folder + "/plain.png" );
    const Decoded sized = DecodePng( folder + "/sized.png" );
    ASSERT_EQ( plain.width, 256 );
    ASSERT_EQ( sized.width, 600 );
    ASSERT_EQ( sized.height, 520 );
    int wrong = 0;
    for ( int y = 0; y < sized.height; y++ ) {
        for ( int x = 0; x < sized.width; x++ ) {
            const int px = x - 44;
            const int py = y - 4;
            const bool inside = px >= 0 && px < 512 && py >= 0 && py < 512;
            for ( int channel = 0; channel < 3; channel++ ) {
                const uint8_t expected = inside ? plain.rgb[( ( py / 2 ) * 256 + px / 2 ) * 3 + channel] : 0;
                wrong += sized.rgb[( y * 600 + x ) * 3 + channel] != expected;
            }
        }
    }
    EXPECT_EQ( wrong, 0 );

    ExpectCaptured( Capture( { "--size", "300x256", "--until", "50", "frames" } ) );
    EXPECT_EQ( DecodePng( folder + "/frames/frame-000003.png" ).width, 300 );
    ASSERT_STRNE( FFPROBE_PATH, "" ) << "ffprobe (Debian's ffmpeg) is not installed";
    ExpectCaptured( Capture( { "--size", "640x360", "--until", "100", "sized.mp4" } ) );
    const ProcessResult probe = RunProcess( { FFPROBE_PATH, "-v", "error", "-select_streams", "v", "-show_entries",
                                              "stream=width,height", "-of", "csv=p=0", folder + "/sized.mp4" },
                                            ProcessOptions() );
    EXPECT_EQ( probe.out, "640,360\n" ) << probe.err;
}

TEST_F( CaptureFolder, VersionIsTheRelease ) {
    const ProcessResult result = Capture( { "--version" } );
    EXPECT_EQ( result.exitCode, 0 );
    EXPECT_EQ( result.out, "orbivolta-capture " ORBIVOLTA_VERSION "\n" );
}

namespace {

struct RefusalCase {
    const char *name;
    std::vector<std::string> arguments;
    const char *subfolder;              // run there instead of the folder with the data
    const char *path;                   // PATH for the run, relative to the folder; null: ours
    int         exitCode;
    const char *message;                // the start of standard error
    const char *leftOver;               // must not exist afterwards, or null
};

void PrintTo( const RefusalCase &c, std::ostream *out ) {
    *out << c.name;
}

const RefusalCase refusalCases[] = {
    { "BadFps", { "--fps", "sixty", "frames" }, "", nullptr, 2, "orbivolta-capture: --fps takes", nullptr },
    { "FolderInAMissingFolder", { "missing/frames" }, "", nullptr, 1,
      "orbivolta-capture: Cannot make the folder 'missing/frames': No such file or directory\n", nullptr },
    { "FolderThatIsAFile", { "data/zik.xm" }, "", nullptr, 1,
      "orbivolta-capture: Cannot write into 'data/zik.xm': it is not a folder\n", nullptr },
    { "PictureInAMissingFolder", { "--frame", "3", "missing/shot.png" }, "", nullptr, 1,
      "orbivolta-capture: Cannot write 'missing/shot.png': No such file or directory\n", nullptr },
    { "VideoInAMissingFolder", { "missing/demo.mp4" }, "", nullptr, 1,
      "orbivolta-capture: Cannot write 'missing/demo.mp4': No such file or directory\n", nullptr },
    { "NoFfmpeg", { "demo.mp4" }, "", "empty", 1, "orbivolta-capture: Cannot make 'demo.mp4': ffmpeg is not on PATH",
      "demo.mp4" },
    { "FramePastTheEnd", { "--frame", "100000", "shot.png" }, "", nullptr, 1,
      "orbivolta-capture: Frame 100000 is past the end: at 60 fps the demo ends with frame ", "shot.png" },
    { "NoData", { "frames" }, "empty", nullptr, 1,
      "orbivolta-capture: Cannot Load Module: 'zip:data.pak,data/zik.xm' (", "empty/frames" },
};

class CaptureRefuses : public CaptureFolder, public testing::WithParamInterface<RefusalCase> {};

}  // namespace

TEST_P( CaptureRefuses, WithAMessageAndAnExitStatus ) {
    const RefusalCase &c = GetParam();
    std::filesystem::create_directory( folder + "/empty" );
    std::vector<std::string> environment;
    if ( c.path != nullptr ) {
        environment.push_back( "PATH=" + folder + "/" + c.path );
    }
    const ProcessResult result = Capture( c.arguments, environment, c.subfolder );
    EXPECT_EQ( result.exitCode, c.exitCode ) << result.err;
    EXPECT_EQ( result.err.rfind( c.message, 0 ), 0u ) << result.err;
    EXPECT_EQ( result.out, "" );
    if ( c.leftOver != nullptr ) {
        EXPECT_FALSE( FileExists( folder + "/" + c.leftOver ) ) << c.leftOver;
    }
}

INSTANTIATE_TEST_SUITE_P( Table, CaptureRefuses, testing::ValuesIn( refusalCases ),
                          []( const testing::TestParamInfo<RefusalCase> &info ) { return info.param.name; } );

// A song of six positions that restarts at position 2 never reaches the last scene: the capture
// ends with the first frame after it went back, and says so; --until goes on through the repeats.
TEST_F( ShortCapture, SongThatGoesBackEndsTheCapture ) {
    ModuleShape shape;
    shape.orders = 6;
    shape.restart = 2;
    std::ofstream( modulePath, std::ios::binary ) << MakeModule( shape );

    const ProcessResult result = Capture( { "looped" } );
    ASSERT_EQ( result.exitCode, 0 ) << result.err;
    EXPECT_NE( result.err.find( "the song went back to position 2 at " ), std::string::npos ) << result.err;
    EXPECT_NE( result.err.find( "as far as position 5): looped holds the " ), std::string::npos ) << result.err;
    const std::vector<CapturedFrame> frames = ReadIndex( "looped" );
    ExpectCompleteFolder( folder + "/looped", frames, Listing( "looped" ).size() );
    ASSERT_GE( frames.size(), 2u );
    EXPECT_EQ( frames.back().position, 2 );
    EXPECT_EQ( frames[frames.size() - 2].position, 5 );
    // Six positions of 16 rows at 20 ms.
    EXPECT_NEAR( frames.back().timeMs, 6 * 16 * 20, 20 );

    ASSERT_EQ( Capture( { "--until", "5000", "until" } ).exitCode, 0 );
    const std::vector<CapturedFrame> untilFrames = ReadIndex( "until" );
    ExpectCompleteFolder( folder + "/until", untilFrames, Listing( "until" ).size() );
    EXPECT_EQ( untilFrames.back().timeMs, 5000u );
    EXPECT_EQ( untilFrames.back().frame, 300 );
}

namespace {

struct StopCase {
    int         signal;
    int         exitCode;
    const char *name;
};

void PrintTo( const StopCase &c, std::ostream *out ) {
    *out << c.name;
}

class CaptureStops : public CaptureFolder, public testing::WithParamInterface<StopCase> {
protected:
    CaptureStops() { shortModule = false; }
};

}  // namespace

// SIGINT or SIGTERM in the middle of the whole demo: the capture ends after the frame it is
// drawing, with every frame listed written and a WAV header true to its samples.
TEST_P( CaptureStops, AfterTheCurrentFrameWithAValidFolder ) {
    ProcessOptions options;
    options.workingDirectory = folder;
    options.sigtermOnFile = "frames/frame-000050.png";
    options.stopSignal = GetParam().signal;
    options.timeoutMs = 180000;
    const ProcessResult result = RunProcess( { capturePath, "frames" }, options );
    EXPECT_EQ( result.exitCode, GetParam().exitCode ) << result.err;
    EXPECT_NE( result.err.find( std::string( "stopped by " ) + GetParam().name + " after frame " ), std::string::npos )
        << result.err;
    const std::vector<CapturedFrame> frames = ReadIndex( "frames" );
    ExpectCompleteFolder( folder + "/frames", frames, Listing( "frames" ).size() );
    // Well before the end of the demo's 146 s.
    EXPECT_LT( frames.back().timeMs, 120000u );
}

INSTANTIATE_TEST_SUITE_P( Signals, CaptureStops,
                          testing::Values( StopCase{ SIGINT, 130, "SIGINT" }, StopCase{ SIGTERM, 143, "SIGTERM" } ),
                          []( const testing::TestParamInfo<StopCase> &info ) { return std::string( info.param.name ); } );
