#include "base/Version.h"

const char *ReleaseVersion() {
    return ORBIVOLTA_VERSION;
}
