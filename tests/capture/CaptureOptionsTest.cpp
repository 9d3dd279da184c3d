// The capture's command line and its virtual clock.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "capture/CaptureOptions.h"
#include "capture/VirtualClock.h"

namespace {

struct CommandCase {
    const char *name;
    std::vector<std::string> arguments;     // after the program's name
    const char *problem;                    // the start of the reason, or null when it parses
    OutputKind kind;
    int fps;
    long frame;
    int width = 256;                        // of every frame written, px
    int height = 256;
    bool help = false;                      // --help or --version answered, the rest not looked at
    bool version = false;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo( const CommandCase &c, std::ostream *out ) {
    *out << c.name;
}

const CommandCase commandCases[] = {
    { "FolderAt60", { "frames" }, nullptr, OutputKind::Folder, 60, -1 },
    { "VideoAt30", { "--fps", "30", "demo.MP4" }, nullptr, OutputKind::Video, 30, -1 },
    { "PictureByFrame", { "--frame", "120", "shot.png" }, nullptr, OutputKind::Picture, 60, 120 },
    // The frame that happens at or before 1000 ms: 1000 * 24 / 1000 = frame 24 at 1000 ms.
    { "PictureByTime", { "shot.png", "--fps", "24", "--at", "1000" }, nullptr, OutputKind::Picture, 24, 24 },
    { "PictureByTimeBetweenFrames", { "--at", "1015", "shot.png" }, nullptr, OutputKind::Picture, 60, 60 },
    { "NoOutput", { "--fps", "60" }, "no OUTPUT given", OutputKind::Folder, 60, -1 },
    { "TwoOutputs", { "a", "b" }, "one OUTPUT only", OutputKind::Folder, 60, -1 },
    { "UnknownOption", { "--scale", "2", "a" }, "unknown option '--scale'", OutputKind::Folder, 60, -1 },
    { "SizeForAVideoSite", { "--size", "1920x1080", "demo.mp4" }, nullptr, OutputKind::Video, 60, -1, 1920, 1080 },
    { "SizeOddIntoAPicture", { "--size", "257x4096", "--frame", "0", "a.png" }, nullptr, OutputKind::Picture, 60, 0, 257,
      4096 },
    { "SizeOddIntoAVideo", { "--size", "1001x600", "demo.mp4" }, "an .mp4 OUTPUT needs an even width and height",
      OutputKind::Folder, 60, -1 },
    { "SizeMissing", { "a", "--size" }, "--size needs WIDTHxHEIGHT", OutputKind::Folder, 60, -1 },
    { "SizeBelowThePicture", { "--size", "1920x255", "a" }, "--size takes WIDTHxHEIGHT, each a whole number from 256",
      OutputKind::Folder, 60, -1 },
    { "SizeTooLarge", { "--size", "4098x256", "a" }, "--size takes", OutputKind::Folder, 60, -1 },
    { "SizeOneNumber", { "--size", "1024", "a" }, "--size takes", OutputKind::Folder, 60, -1 },
    { "SizeWithSpaces", { "--size", "640 x 480", "a" }, "--size takes", OutputKind::Folder, 60, -1 },
    { "SizeTwoCrosses", { "--size", "640x480x2", "a" }, "--size takes", OutputKind::Folder, 60, -1 },
    { "FpsMissing", { "a", "--fps" }, "--fps needs a number", OutputKind::Folder, 60, -1 },
    { "FpsZero", { "--fps", "0", "a" }, "--fps takes a whole number from 1 to 1000", OutputKind::Folder, 60, -1 },
    { "FpsTooHigh", { "--fps", "1001", "a" }, "--fps takes", OutputKind::Folder, 60, -1 },
    { "FpsNotANumber", { "--fps", "60fps", "a" }, "--fps takes", OutputKind::Folder, 60, -1 },
    { "FrameNegative", { "--frame", "-1", "a.png" }, "--frame takes a whole number from 0", OutputKind::Folder, 60, -1 },
    { "AtEmpty", { "--at", "", "a.png" }, "--at takes", OutputKind::Folder, 60, -1 },
    { "FrameAndAt", { "--frame", "1", "--at", "5", "a.png" }, "--frame and --at both", OutputKind::Folder, 60, -1 },
    { "PictureWithoutFrame", { "shot.png" }, "a .png OUTPUT holds one frame", OutputKind::Folder, 60, -1 },
    { "UntilIntoFolder", { "--until", "20000", "frames" }, nullptr, OutputKind::Folder, 60, -1 },
    { "UntilNotANumber", { "--until", "20s", "frames" }, "--until takes a whole number from 0", OutputKind::Folder, 60, -1 },
    { "UntilWithAt", { "--until", "900", "--at", "5", "a.png" }, "--until ends a folder or a video", OutputKind::Folder,
      60, -1 },
    { "FrameIntoFolder", { "--frame", "3", "frames" }, "with --frame or --at, OUTPUT must be a .png", OutputKind::Folder, 60, -1 },
    // The demo's rules: a value after "=" too; --help and --version anywhere, ending the parsing.
    { "InlineValues", { "--fps=30", "--size=1920x1080", "--until=5000", "demo.mp4" }, nullptr, OutputKind::Video, 30, -1,
      1920, 1080 },
    { "InlineEmpty", { "--fps=", "a" }, "--fps takes a whole number from 1 to 1000, not ''", OutputKind::Folder, 60, -1 },
    { "HelpStopsTheParsing", { "--fps", "30", "--help", "--bogus" }, nullptr, OutputKind::Folder, 30, -1, 256, 256, true },
    { "ShortHelp", { "-h" }, nullptr, OutputKind::Folder, 60, -1, 256, 256, true },
    { "VersionStopsTheParsing", { "a", "--version", "b", "c" }, nullptr, OutputKind::Folder, 60, -1, 256, 256, false, true },
    { "VersionTakesNoValue", { "--version=2" }, "--version takes no value", OutputKind::Folder, 60, -1 },
    { "SingleDash", { "-" }, "unknown option '-'", OutputKind::Folder, 60, -1 },
    { "UnknownInlineOption", { "--scale=2", "a" }, "unknown option '--scale=2'", OutputKind::Folder, 60, -1 },
};

class CaptureCommandLine : public testing::TestWithParam<CommandCase> {};

}  // namespace

TEST_P( CaptureCommandLine, ParsesOrSaysWhy ) {
    const CommandCase &c = GetParam();
    std::vector<std::string> words = c.arguments;
    std::vector<char *> argv = { const_cast<char *>( "orbivolta-capture" ) };
    for ( std::string &word : words ) {
        argv.push_back( &word[0] );
    }
    CaptureOptions options;
    std::string problem;
    const bool parsed = ParseCaptureOptions( static_cast<int>( argv.size() ), argv.data(), options, problem );
    if ( c.problem != nullptr ) {
        EXPECT_FALSE( parsed );
        EXPECT_EQ( problem.rfind( c.problem, 0 ), 0u ) << problem;
        return;
    }
    ASSERT_TRUE( parsed ) << problem;
    EXPECT_EQ( options.help, c.help );
    EXPECT_EQ( options.version, c.version );
    EXPECT_EQ( options.kind, c.kind );
    EXPECT_EQ( options.fps, c.fps );
    EXPECT_EQ( options.frame, c.frame );
    EXPECT_EQ( options.width, c.width );
    EXPECT_EQ( options.height, c.height );
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P( Table, CaptureCommandLine, testing::ValuesIn( commandCases ),
                          []( const testing::TestParamInfo<CommandCase> &info ) { return info.param.name; } );

// FrameAtMs is the inverse of FrameTimeMs: the frame it names happens at or before the time,
// the next one after it.
TEST( VirtualClock, FrameAtATimeIsTheLastFrameNotAfterIt ) {
    for ( int fps : { 1, 24, 30, 60, 144, 1000 } ) {
        for ( uint32_t ms = 0; ms < 5000; ms++ ) {
            // Rounding down both ways is not enough for an inverse: at 60 fps, 16 * 60 / 1000
            // gives frame 0, yet frame 1 already happens at 16 ms. The second check below catches
            // that.
            const int64_t frame = FrameAtMs( ms, fps );
            ASSERT_LE( FrameTimeMs( frame, fps ), ms ) << fps << " fps, " << ms << " ms";
            ASSERT_GT( FrameTimeMs( frame + 1, fps ), ms ) << fps << " fps, " << ms << " ms";
        }
    }
    // 1000 / 60 is 16.67 and 11521000 / 60 is 192016.67; both lose their fraction.
    EXPECT_EQ( FrameTimeMs( 1, 60 ), 16u );
    EXPECT_EQ( FrameTimeMs( 11521, 60 ), 192016u );
}

// The spans' sample counts differ from frame to frame, but their sum never drifts from the time.
TEST( VirtualClock, SoundSpansCarryTheirFractions ) {
    // Each count is taken from time zero and rounded down: 705.6 gives 705 and 1455.3 gives 1455.
    // The span between them is 750 samples, and no rounding error is passed on to later spans.
    EXPECT_EQ( SampleFramesAt( 16, 44100 ), 705 );
    EXPECT_EQ( SampleFramesAt( 33, 44100 ), 1455 );
    EXPECT_EQ( SampleFramesAt( 1000, 44100 ), 44100 );
    EXPECT_EQ( SampleFramesAt( 192016, 44100 ), 8467905 );
}
