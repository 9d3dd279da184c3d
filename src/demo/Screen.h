// The display surface, named "SCREEN": everything drawn ends on it and it is what is presented.
#pragma once

#include "gfx/Surface.h"

extern Surface Screen;
