#include "diag/HeadlessDriver.h"

#include <cstring>

namespace {

const char *const headlessDrivers[] = { "dummy", "offscreen" };

}  // namespace

bool IsHeadlessVideoDriver( const char *name ) {
    if ( name == nullptr ) {
        return false;
    }
    for ( const char *headless : headlessDrivers ) {
        if ( strcmp( name, headless ) == 0 ) {
            return true;
        }
    }
    return false;
}
