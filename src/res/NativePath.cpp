// Native paths where '/' is the separator already.
#include "res/ResourceStream.h"

#include <cstring>

bool ToNativePath( char *destination, const char *source ) {
    memmove( destination, source, strlen( source ) + 1 );
    return true;
}
