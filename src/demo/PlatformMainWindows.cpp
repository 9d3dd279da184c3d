// The process entry on Windows is SDL's main shim (libSDLmain): its WinMain sends standard
// output and standard error to stdout.txt and stderr.txt beside the executable, wherever it is
// started from (each removed at exit when it stayed empty), splits the command line and calls
// SDL_main, whose status is the process's. Nothing else is needed here.
#include "demo/Entry.h"
