// In the browser the page scales the canvas by whole pixels itself, and the SDL beneath the demo
// has no renderer to tell.
#include "demo/WindowRenderer.h"

void KeepWholePixels() {
}
