// The pacer's sleep on a desktop: the rest of the frame's period, on the steady clock.
#include "demo/FramePacer.h"

#include <chrono>
#include <thread>

void FramePacer::Wait() {
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch() )
                            .count();
    const int64_t deadline = Advance( now );
    if ( deadline > now ) {
        std::this_thread::sleep_until( std::chrono::steady_clock::time_point( std::chrono::nanoseconds( deadline ) ) );
    }
}
