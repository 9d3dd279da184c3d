#include "base/WholeNumber.h"

#include <cerrno>
#include <cstdlib>

bool ParseWholeNumber( const char *text, long low, long high, long &value ) {
    // strtol would also take leading white space of any kind and a plus sign: the first
    // character after the optional minus must be a digit.
    const char *digits = *text == '-' ? text + 1 : text;
    if ( *digits < '0' || *digits > '9' ) {
        return false;
    }
    errno = 0;
    char *end = nullptr;
    value = strtol( text, &end, 10 );
    return errno == 0 && *end == '\0' && value >= low && value <= high;
}
