/*
 * Hands a fuzz input to code that wants a file name by rewriting one file in a temporary folder;
 * the first call makes the folder and later calls reuse it, so calls must not overlap and each one
 * replaces the bytes of the last.
 */
#include "FuzzFiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

std::string folder;
std::string inputPath;

void MakeFolder() {
    if ( std::filesystem::exists( "data" ) ) {
        fprintf( stderr, "orbivolta fuzz: the working folder has a data/ folder, whose files would be read instead of the archive's members\n" );
        abort();
    }
    // mkdtemp fills in the X's in place, so it needs a writable string.
    std::string pattern = ( std::filesystem::temp_directory_path() / "orbivolta-fuzz-XXXXXX" ).string();
    if ( mkdtemp( &pattern[0] ) == nullptr ) {
        perror( "orbivolta fuzz folder" );
        abort();
    }
    folder = pattern;
    inputPath = folder + "/input";
    // The folder goes with the process, also when libFuzzer ends it with exit().
    atexit( [] { std::filesystem::remove_all( folder ); } );
}

}  // namespace

const std::string &WriteInput( const uint8_t *data, size_t size ) {
    if ( folder.empty() ) {
        MakeFolder();
    }
    FILE *file = fopen( inputPath.c_str(), "wb" );
    // Buffered bytes may reach the disk only in fclose, so its result counts too.
    if ( file == nullptr || ( size > 0 && fwrite( data, 1, size, file ) != size ) || fclose( file ) != 0 ) {
        perror( "orbivolta fuzz input" );
        abort();
    }
    return inputPath;
}
