/*
 * Assign alone resizes the buffer; Format first builds its result on the stack, so its arguments
 * may point into the old text.
 */
#include "base/Text.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
const int formatBufferSize = 1024;  // chars, terminator included
}

Text::~Text() {
    free( buffer );
}

void Text::Assign( const char *text ) {
    const size_t count = strlen( text );
    // Assigning a text to itself (or a part of it) must survive the realloc.
    if ( buffer != nullptr && text >= buffer && text <= buffer + length ) {
        char *copy = strdup( text );
        if ( copy != nullptr ) {
            Assign( copy );
            free( copy );
        }
        return;
    }
    // When realloc fails it leaves the old block alone, so the previous text and its length stay
    // in place together.
    char *grown = static_cast<char *>( realloc( buffer, count + 1 ) );
    if ( grown == nullptr ) {
        return;
    }
    buffer = grown;
    memcpy( buffer, text, count + 1 );
    length = static_cast<int>( count );
}

void Text::Format( const char *format, ... ) {
    char scratch[formatBufferSize];
    va_list args;
    va_start( args, format );
    vsnprintf( scratch, sizeof( scratch ), format, args );
    va_end( args );
    Assign( scratch );
}
