// The message box on Windows: the system's own, modal, above every other window.
#include "diag/ErrorBox.h"

#include <cstdlib>
#include <cstring>
#include <windows.h>  // MessageBoxA

namespace {

// MB_OK with MB_ICONERROR, MB_SYSTEMMODAL and MB_TOPMOST.
const UINT errorBoxFlags = 0x41010;

bool HeadlessVideoDriver() {
    const char *driver = getenv( "SDL_VIDEODRIVER" );
    return driver != nullptr && strcmp( driver, "dummy" ) == 0;
}

}  // namespace

void ShowErrorBox( const char *caption, const char *text ) {
    if ( HeadlessVideoDriver() ) {
        return;
    }
    MessageBoxA( nullptr, text, caption, errorBoxFlags );
}
