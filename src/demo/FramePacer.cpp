#include "demo/FramePacer.h"

namespace {

const int unknownRefreshRate = 60;              // Hz, most desktops' rate
const int64_t nsPerSecond = 1000000000;

}  // namespace

FramePacer::FramePacer( int refreshRate )
    : periodNs( nsPerSecond / ( refreshRate > 0 ? refreshRate : unknownRefreshRate ) ) {}

int64_t FramePacer::Advance( int64_t now ) {
    if ( deadlineNs == 0 ) {
        deadlineNs = now + periodNs;
    } else {
        deadlineNs += periodNs;
        if ( deadlineNs < now ) {
            deadlineNs = now;
        }
    }
    return deadlineNs;
}
