// libmikmod's software mixer set up as the demo sets it up, on the no-sound driver, for the
// tests' own renders of a module (and render_module's).
#pragma once

// 16-bit stereo at 44100 Hz, no interpolation, the demo's volumes and effect voices. False
// when libmikmod refuses; MikMod_errno says why. Pair with MikMod_Exit.
bool StartPlainMixer();
