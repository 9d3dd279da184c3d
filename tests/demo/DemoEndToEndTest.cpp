// The whole demo as a user meets it, headless: it plays its song and ends by itself at the
// last scene.
#include <gtest/gtest.h>

#include <SDL.h>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>

#include "support/DemoDataFixture.h"
#include "support/ModuleFixture.h"
#include "support/Process.h"

namespace {

const std::string demoPath = std::string( ORBIVOLTA_BINARY_DIR ) + "/orbivolta";
const std::string realData = std::string( ORBIVOLTA_BINARY_DIR ) + "/data.pak";
const std::regex exitLine( "^Orbivolta  \\[average FPS=[0-9]+\\]\n$" );

class DemoEndToEnd : public testing::Test {
protected:
    void SetUp() override { folder = MakeTempDir( "end-to-end" ); }
    void TearDown() override { RemoveTree( folder ); }

    // Runs the demo to its end (or until SIGTERM); the wall-clock length goes to seconds.
    ProcessResult Run( int timeoutMs, int sigtermAfterMs = -1, std::vector<std::string> extra = {} ) {
        ProcessOptions options;
        options.workingDirectory = folder;
        options.environment = { "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy" };
        options.environment.insert( options.environment.end(), extra.begin(), extra.end() );
        options.timeoutMs = timeoutMs;
        options.sigtermAfterMs = sigtermAfterMs;
        const auto start = std::chrono::steady_clock::now();
        ProcessResult result = RunProcess( { demoPath }, options );
        seconds = std::chrono::duration<double>( std::chrono::steady_clock::now() - start ).count();
        return result;
    }
    void UseRealData() { std::filesystem::copy_file( realData, folder + "/data.pak" ); }
    // A module in the working directory overrides the archive's.
    void OverrideModule( const ModuleShape &shape ) {
        std::filesystem::create_directory( folder + "/data" );
        WriteFile( folder + "/data/zik.xm", MakeModule( shape ) );
    }
    static void WriteFile( const std::string &path, const std::string &content ) {
        FILE *file = fopen( path.c_str(), "wb" );
        ASSERT_NE( file, nullptr );
        fwrite( content.data(), 1, content.size(), file );
        fclose( file );
    }

    std::string folder;
    double seconds = 0;
};

}  // namespace

// The short song, 16 rows a position at 20 ms a row: the last position begins after 8 s.
TEST_F( DemoEndToEnd, AShortSongRunsToItsLastSceneByItself ) {
    UseRealData();
    OverrideModule( ModuleShape() );
    const ProcessResult result = Run( 60000 );
    EXPECT_FALSE( result.timedOut );
    EXPECT_EQ( result.exitCode, 0 ) << result.err;
    EXPECT_TRUE( std::regex_match( result.out, exitLine ) ) << result.out;
    EXPECT_EQ( result.err, "" );
    EXPECT_GT( seconds, 7.5 );
    EXPECT_LT( seconds, 20.0 );
}

// Positions 3-6 draw the whole display straight from the yoq picture in every frame. The song
// jumps there from its first row; SDL's dummy video driver saves every presented frame.
TEST_F( DemoEndToEnd, TheYoqZoomFillsTheDisplay ) {
    const Rgb yoqColour = { 0, 200, 40 };
    std::vector<TestMember> members = DemoDataMembers( "data/yoq.bmp" );
    members.push_back( DeflatedMember( "data/yoq.bmp",
                                       EncodeBMP( MakePicture( 256, 256, []( int, int ) { return Rgb{ 0, 200, 40 }; } ) ) ) );
    ASSERT_TRUE( WriteTestArchive( folder + "/data.pak", members ) );
    ModuleShape shape;
    shape.jumpTo = 3;
    shape.rows = 64;                    // 1.28 s per position: position 3 holds to the end
    OverrideModule( shape );

    const ProcessResult result = Run( 30000, 700, { "SDL_VIDEO_DUMMY_SAVE_FRAMES=1" } );
    ASSERT_EQ( result.exitCode, 0 ) << result.err;
    std::string last;
    for ( const auto &entry : std::filesystem::directory_iterator( folder ) ) {
        const std::string name = entry.path().filename().string();
        if ( name.rfind( "SDL_window", 0 ) == 0 && name > last ) {
            last = name;
        }
    }
    ASSERT_NE( last, "" );
    SDL_Surface *frame = SDL_LoadBMP( ( folder + "/" + last ).c_str() );
    ASSERT_NE( frame, nullptr ) << SDL_GetError();
    SDL_Surface *pixels = SDL_CreateRGBSurface( 0, 256, 256, 32, 0xFF0000, 0xFF00, 0xFF, 0 );
    SDL_BlitSurface( frame, nullptr, pixels, nullptr );
    int wrong = 0;
    for ( int y = 0; y < 256; y++ ) {
        for ( int x = 0; x < 256; x++ ) {
            const bool overlay = x >= 192 && x < 192 + smallPictureSize && y >= 192 && y < 192 + smallPictureSize;
            const Uint32 pixel = static_cast<const Uint32 *>( pixels->pixels )[y * 256 + x] & 0xFFFFFF;
            const Uint32 expected = static_cast<Uint32>( yoqColour.r << 16 | yoqColour.g << 8 | yoqColour.b );
            wrong += !overlay && pixel != expected;
        }
    }
    SDL_FreeSurface( pixels );
    SDL_FreeSurface( frame );
    EXPECT_EQ( wrong, 0 ) << "in " << last;
}
