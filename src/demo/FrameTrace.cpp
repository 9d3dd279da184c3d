/*
 * Writes the frame trace through one owned file; without a path the file stays null, and Line and
 * Close do nothing.
 */
#include "demo/FrameTrace.h"

#include <cerrno>
#include <cstring>

#include "diag/Error.h"

FrameTrace::~FrameTrace() {
    Close();
}

void FrameTrace::Open( const char *path ) {
    if ( path == nullptr ) {
        return;
    }
    file = fopen( path, "w" );
    if ( file == nullptr ) {
        throw Error( "Cannot write the trace '%s': %s", path, strerror( errno ) );
    }
}

void FrameTrace::Line( int elapsedMs, int position, int row ) {
    if ( file != nullptr ) {
        fprintf( file, "%d %d %d\n", elapsedMs, position, row );
    }
}

void FrameTrace::Close() {
    if ( file != nullptr ) {
        fclose( file );
    }
    // Cleared so that the destructor's Close after an explicit one cannot close the file twice.
    file = nullptr;
}
