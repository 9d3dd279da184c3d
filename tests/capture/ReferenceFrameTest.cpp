// Frames of every scene of the build's data.pak, captured one at a time and compared with the
// hashes of their pixels kept in ReferenceFrames.txt beside this file. A change to the data or
// to an effect that changes a scene on purpose refreshes them:
//
//     ORBIVOLTA_REFRESH_REFERENCE_FRAMES=1 ctest --test-dir build -R ReferenceFrames
//
// then look at the new frames (kept in the build folder's reference-frames/) and commit the file.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CaptureFixture.h"

namespace {

struct ReferenceFrame {
    unsigned    atMs;                   // --at, at 60 fps
    const char *scene;
};

// One frame inside each scene, away from its first and last moments (the scenes' times are
// those of the module's positions).
const ReferenceFrame referenceFrames[] = {
    { 11500, "logo" },          { 34500, "yoq-zoom" },  { 52500, "birthday" },  { 63000, "greetings" },
    { 76000, "tutorial" },      { 86500, "yoq-text" },  { 95000, "credits" },   { 105000, "title" },
    { 125000, "closing" },
};

const char *const refreshVariable = "ORBIVOLTA_REFRESH_REFERENCE_FRAMES";

// FNV-1a, 64 bits, of the decoded pixels as 8-bit red, green, blue: the file's encoding is not
// part of what is compared. "" when the file cannot be read as a picture.
std::string PixelHash( const std::string &path ) {
    SDL_Surface *picture = IMG_Load( path.c_str() );
    if ( picture == nullptr ) {
        return "";
    }
    uint64_t hash = 14695981039346656037ull;
    for ( int y = 0; y < picture->h; y++ ) {
        for ( int x = 0; x < picture->w; x++ ) {
            Uint32 pixel = 0;
            memcpy( &pixel, static_cast<const Uint8 *>( picture->pixels ) + y * picture->pitch +
                                x * picture->format->BytesPerPixel, picture->format->BytesPerPixel );
            Uint8 rgb[3];
            SDL_GetRGB( pixel, picture->format, &rgb[0], &rgb[1], &rgb[2] );
            for ( Uint8 byte : rgb ) {
                hash = ( hash ^ byte ) * 1099511628211ull;
            }
        }
    }
    SDL_FreeSurface( picture );
    char text[17];
    snprintf( text, sizeof( text ), "%016llx", static_cast<unsigned long long>( hash ) );
    return text;
}

// The kept hashes by time.
std::map<unsigned, std::string> ReadReferences() {
    std::map<unsigned, std::string> hashes;
    std::ifstream file( REFERENCE_FRAMES_PATH );
    std::string line;
    while ( std::getline( file, line ) ) {
        if ( line.empty() || line[0] == '#' ) {
            continue;
        }
        unsigned atMs = 0;
        std::string hash;
        std::istringstream( line ) >> atMs >> hash;
        hashes[atMs] = hash;
    }
    return hashes;
}

void WriteReferences( const std::map<unsigned, std::string> &hashes ) {
    std::ofstream file( REFERENCE_FRAMES_PATH );
    file << "# Frames of the build's data.pak: orbivolta-capture --at MS at 60 fps, the FNV-1a 64 hash of the\n"
            "# frame's pixels (8-bit red, green, blue, rows from the top), the scene. Written by\n"
            "# ORBIVOLTA_REFRESH_REFERENCE_FRAMES=1 ctest --test-dir build -R ReferenceFrames\n";
    for ( const ReferenceFrame &reference : referenceFrames ) {
        file << reference.atMs << " " << hashes.at( reference.atMs ) << " " << reference.scene << "\n";
    }
}

class ReferenceFrames : public CaptureFolder {
protected:
    ReferenceFrames() { shortModule = false; }
};

}  // namespace

TEST_F( ReferenceFrames, EveryScenesFrameIsAsKept ) {
    const std::string kept = std::string( ORBIVOLTA_BINARY_DIR ) + "/reference-frames";
    std::filesystem::create_directories( kept );
    // Each capture runs the demo from its start; they run side by side.
    std::vector<std::future<ProcessResult>> runs;
    for ( const ReferenceFrame &reference : referenceFrames ) {
        const std::string name = std::string( reference.scene ) + ".png";
        runs.push_back( std::async( std::launch::async, [this, reference, name] {
            return Capture( { "--at", std::to_string( reference.atMs ), name } );
        } ) );
    }
    std::map<unsigned, std::string> hashes;
    for ( size_t i = 0; i < runs.size(); i++ ) {
        const ProcessResult result = runs[i].get();
        const ReferenceFrame &reference = referenceFrames[i];
        ASSERT_EQ( result.exitCode, 0 ) << reference.scene << ": " << result.err;
        const std::string picture = folder + "/" + reference.scene + ".png";
        hashes[reference.atMs] = PixelHash( picture );
        ASSERT_NE( hashes[reference.atMs], "" ) << reference.scene;
        std::filesystem::copy_file( picture, kept + "/" + reference.scene + ".png",
                                    std::filesystem::copy_options::overwrite_existing );
    }

    if ( getenv( refreshVariable ) != nullptr && std::string( getenv( refreshVariable ) ) == "1" ) {
        WriteReferences( hashes );
        std::printf( "Refreshed %s; the frames are in %s\n", REFERENCE_FRAMES_PATH, kept.c_str() );
        return;
    }
    const std::map<unsigned, std::string> references = ReadReferences();
    for ( const ReferenceFrame &reference : referenceFrames ) {
        const auto found = references.find( reference.atMs );
        ASSERT_NE( found, references.end() ) << reference.scene << " has no kept hash: refresh with " << refreshVariable << "=1";
        EXPECT_EQ( hashes[reference.atMs], found->second )
            << reference.scene << " at " << reference.atMs << " ms changed; the new frame is " << kept << "/"
            << reference.scene << ".png";
    }
}
