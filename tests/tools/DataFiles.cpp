/*
 * Gives the data tests their access to the built archive and to outside programs. Problems are
 * recorded with ADD_FAILURE, which marks the test failed but lets it run on, so callers still get
 * a value back: an empty string or a default result.
 */
#include "DataFiles.h"

#include <gtest/gtest.h>
#include <unzip.h>      // minizip's reader, independent of the demo's own

#include "demo/DataMembers.h"

const std::string dataPakPath = std::string( ORBIVOLTA_BINARY_DIR ) + "/data.pak";

const std::vector<std::string> memberNames( std::begin( dataMembers ), std::end( dataMembers ) );

std::string ReadMember( const std::string &archivePath, const std::string &name ) {
    unzFile archive = unzOpen( archivePath.c_str() );
    if ( archive == nullptr ) {
        ADD_FAILURE() << "cannot open " << archivePath;
        return "";
    }
    std::string content;
    unz_file_info info;
    // The 1 asks for a case-sensitive match of the name.
    if ( unzLocateFile( archive, name.c_str(), 1 ) == UNZ_OK &&
         unzGetCurrentFileInfo( archive, &info, nullptr, 0, nullptr, 0, nullptr, 0 ) == UNZ_OK &&
         unzOpenCurrentFile( archive ) == UNZ_OK ) {
        content.resize( info.uncompressed_size );
        const int got = unzReadCurrentFile( archive, content.data(), static_cast<unsigned>( content.size() ) );
        // minizip compares the checksum on closing, once the whole member has been read, so this
        // result matters as much as the byte count.
        const int closed = unzCloseCurrentFile( archive );
        if ( got != static_cast<int>( content.size() ) || closed != UNZ_OK ) {
            ADD_FAILURE() << name << ": damaged in " << archivePath;
            content.clear();
        }
    } else {
        ADD_FAILURE() << name << ": not in " << archivePath;
    }
    unzClose( archive );
    return content;
}

ProcessResult RunTool( const std::string &path, const std::vector<std::string> &arguments ) {
    // The default result has exit code -1, so a caller that expects 0 fails as well.
    if ( path.empty() ) {
        ADD_FAILURE() << "a program the data tests need is not installed: run tools/setup.sh test";
        return ProcessResult();
    }
    std::vector<std::string> argv = { path };
    argv.insert( argv.end(), arguments.begin(), arguments.end() );
    ProcessOptions options;
    // Twice the default time-out.
    options.timeoutMs = 120000;
    return RunProcess( argv, options );
}
