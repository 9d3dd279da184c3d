/*
 * Keeps the formatted failure text inside the exception object itself, so a copy carries its own
 * text and Show needs no formatting arguments.
 */
#include "diag/Error.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "diag/ErrorBox.h"

Error::Error( const char *format, ... ) {
    va_list args;
    va_start( args, format );
    vsnprintf( message, sizeof( message ), format, args );
    va_end( args );
}

Error::Error( const Error &other ) {
    memcpy( message, other.message, sizeof( message ) );
}

Error::~Error() {
}

void Error::Show() const {
    ShowErrorBox( "Error", message );
    fputs( message, stderr );
}
