#include "support/PlainMixer.h"

#include <mikmod.h>

bool StartPlainMixer() {
    // The library keeps its loaders and drivers for the process; a second registration loops.
    static bool registered = false;
    if ( !registered ) {
        MikMod_RegisterDriver( &drv_nos );
        MikMod_RegisterAllLoaders();
        registered = true;
    }
    // The no-sound driver needs to be told to mix in software, as the sound card drivers do.
    md_mode = DMODE_STEREO | DMODE_16BITS | DMODE_SOFT_MUSIC | DMODE_SOFT_SNDFX;
    md_mixfreq = 44100;
    md_device = 0;
    md_volume = 96;
    md_musicvolume = 128;
    md_sndfxvolume = 128;
    md_pansep = 128;
    md_reverb = 0;
    if ( MikMod_Init( "" ) != 0 ) {
        return false;
    }
    MikMod_SetNumVoices( -1, 4 );
    return true;
}
