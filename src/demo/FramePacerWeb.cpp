// The pacer in the browser: every presented frame already waits there for the page's next
// animation frame, which is one refresh of the screen, so --paced has nothing left to do. A
// sleep would stop the page's main thread (nothing else runs while it waits) and make frames
// miss their refresh.
#include "demo/FramePacer.h"

void FramePacer::Wait() {}

int DesktopRefreshRate() {
    return 0;
}
