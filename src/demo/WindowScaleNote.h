// The end of --scale's explanation in the usage where sdl12-compat scales the window (continuing
// its sentence, with its own line break): the variable that keeps a scale the user has set.
// Only the Linux window says it. The release script and the Wine tests read it from this line
// to take it out of the Linux usage, which is then the Windows usage.
#pragma once

const char *const sdl12CompatScaleNote = ", unless\n                     SDL12COMPAT_WINDOW_SCALING is set";
