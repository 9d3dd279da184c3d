/*
 * Text is formatted before printing, so a cut message still ends in a line feed.
 */
#include "diag/LogLine.h"

#include <cstdarg>
#include <cstdio>

void LogLine( const char *format, ... ) {
    char line[4096];
    va_list args;
    va_start( args, format );
    vsnprintf( line, sizeof( line ), format, args );
    va_end( args );
    fprintf( stderr, "%s\n", line );
}
