#include "base/WholeNumber.h"

#include <cerrno>
#include <cstdlib>

bool ParseWholeNumber( const char *text, long low, long high, long &value ) {
    // strtol would also take leading white space and a plus sign.
    if ( *text == '\0' || *text == ' ' || *text == '+' ) {
        return false;
    }
    errno = 0;
    char *end = nullptr;
    value = strtol( text, &end, 10 );
    return errno == 0 && *end == '\0' && value >= low && value <= high;
}
