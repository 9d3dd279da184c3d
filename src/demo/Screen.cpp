#include "demo/Screen.h"

Surface Screen;

namespace {
// Names the display surface during static initialisation, right after its construction.
const struct ScreenName {
    ScreenName() { Screen.name.Assign( "SCREEN" ); }
} screenName;
}  // namespace
