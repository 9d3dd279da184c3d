// PNG files written on several threads: the same bytes as EncodePng makes on this one, and a
// file that cannot be written told to the caller.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "capture/PngFileQueue.h"
#include "capture/PngWriter.h"
#include "support/Process.h"

namespace {

const int side = 16;

std::vector<uint8_t> Frame( int number ) {
    std::vector<uint8_t> rgb( side * side * 3 );
    for ( size_t i = 0; i < rgb.size(); i++ ) {
        rgb[i] = static_cast<uint8_t>( i * ( number + 1 ) + number );
    }
    return rgb;
}

}  // namespace

TEST( PngFileQueue, WritesEveryFileAsEncodedHere ) {
    const std::string folder = MakeTempDir( "png-queue" );
    const int frames = 40;
    {
        PngFileQueue queue( side, side, 4 );
        for ( int n = 0; n < frames; n++ ) {
            queue.Write( folder + "/" + std::to_string( n ) + ".png", Frame( n ) );
        }
        queue.Wait();
        for ( int n = 0; n < frames; n++ ) {
            ASSERT_TRUE( ReadFile( folder + "/" + std::to_string( n ) + ".png" ) == EncodePng( Frame( n ), side, side ) )
                << n;
        }
    }
    RemoveTree( folder );
}

TEST( PngFileQueue, FileThatCannotBeWrittenIsTold ) {
    PngFileQueue queue( side, side, 2 );
    queue.Write( "/nonexistent/folder/0.png", Frame( 0 ) );
    try {
        queue.Wait();
        FAIL() << "no error";
    } catch ( const Error &error ) {
        EXPECT_STREQ( error.message, "Cannot write '/nonexistent/folder/0.png': No such file or directory" );
    }
    // Later files are refused with the same error.
    EXPECT_THROW( queue.Write( "/nonexistent/folder/1.png", Frame( 1 ) ), Error );
}
