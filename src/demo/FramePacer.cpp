#include "demo/FramePacer.h"

#include <chrono>
#include <thread>

namespace {

const int unknownRefreshRate = 60;              // Hz, most desktops' rate
const int64_t nsPerSecond = 1000000000;

int64_t SteadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>( std::chrono::steady_clock::now().time_since_epoch() )
        .count();
}

}  // namespace

FramePacer::FramePacer( int refreshRate )
    : periodNs( nsPerSecond / ( refreshRate > 0 ? refreshRate : unknownRefreshRate ) ) {}

void FramePacer::Wait() {
    const int64_t now = SteadyNowNs();
    const int64_t deadline = Advance( now );
    if ( deadline > now ) {
        std::this_thread::sleep_until( std::chrono::steady_clock::time_point( std::chrono::nanoseconds( deadline ) ) );
    }
}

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
