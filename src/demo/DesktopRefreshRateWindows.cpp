// The desktop's refresh rate on Windows, from the display settings in use.
#include "demo/FramePacer.h"

#include <windows.h>  // EnumDisplaySettingsA

int DesktopRefreshRate() {
    DEVMODEA mode = {};
    mode.dmSize = sizeof( mode );
    if ( !EnumDisplaySettingsA( nullptr, ENUM_CURRENT_SETTINGS, &mode ) ) {
        return 0;
    }
    // 0 and 1 stand for the hardware's default rate, which Windows does not name.
    return mode.dmDisplayFrequency > 1 ? static_cast<int>( mode.dmDisplayFrequency ) : 0;
}
