// Native paths on Windows: every '/' becomes '\'.
#include "res/ResourceStream.h"

bool ToNativePath( char *destination, const char *source ) {
    for ( ; *source != '\0'; source++, destination++ ) {
        *destination = *source == '/' ? '\\' : *source;
    }
    *destination = '\0';
    return true;
}
