// The message box on Windows: the system's own, modal, above every other window.
#include "diag/ErrorBox.h"

#include <cstdlib>  // getenv: the video driver asked for
#include <windows.h>  // MessageBoxA

#include "diag/HeadlessDriver.h"

namespace {

// MB_OK with MB_ICONERROR, MB_SYSTEMMODAL and MB_TOPMOST.
const UINT errorBoxFlags = 0x41010;

}  // namespace

void ShowErrorBox( const char *caption, const char *text ) {
    if ( IsHeadlessVideoDriver( getenv( "SDL_VIDEODRIVER" ) ) ) {
        return;
    }
    MessageBoxA( nullptr, text, caption, errorBoxFlags );
}
