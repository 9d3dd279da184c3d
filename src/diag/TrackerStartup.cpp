// Starts the memory tracker during static initialisation, before the entry runs: memory.log
// is removed and the leak report is registered for the process's exit.
#include "diag/MemoryTracker.h"

namespace {
const struct TrackerStartup {
    TrackerStartup() { TrackerStart(); }
} trackerStartup;
}  // namespace
