#include "sound/Music.h"

#include <cassert>

#include "diag/Error.h"
#include "res/ResourceStream.h"
#include "sound/ModuleReader.h"
#include "sound/SoundOutput.h"

namespace {

const int moduleVoices = 16;        // at most, for the module's own channels
const BOOL loadHiddenPatterns = 0;
const int playerVolume = 60;        // of the library's 0..128

}  // namespace

Music::~Music() {
    Free();
}

void Music::Load( const char *resourceName ) {
    assert( module == nullptr );
    ModuleReader reader( OpenResource( resourceName ) );
    // What went wrong: without a stream the library was never asked and its error number says
    // nothing, so the resource layer's reason is given; otherwise the library's text.
    char reason[256] = "";
    if ( reader.stream == nullptr ) {
        SDL_strlcpy( reason, SDL_GetError(), sizeof( reason ) );
    }
    SDL_LockAudio();
    if ( reader.stream != nullptr ) {
        module = Player_LoadGeneric( &reader.reader, moduleVoices, loadHiddenPatterns );
        if ( module == nullptr ) {
            SDL_strlcpy( reason, MikMod_strerror( MikMod_errno ), sizeof( reason ) );
        }
    }
    SDL_UnlockAudio();
    if ( reader.stream != nullptr ) {
        SDL_RWclose( reader.stream );
    }
    if ( module == nullptr ) {
        throw Error( "Cannot Load Module: '%s' (%s)", resourceName, reason );
    }
    // Past the last position the song goes on at its restart position.
    module->wrap = 1;
}

void Music::Start() {
    assert( module != nullptr );
    if ( !soundRunning ) {
        ResumeSound();
    }
    // Without a device nothing would ever mix the module, unless the program pulls the mixer.
    if ( !soundDeviceOpen && !soundMixerPulled ) {
        return;
    }
    if ( !playing ) {
        SDL_LockAudio();
        Player_Start( module );
        Player_SetVolume( playerVolume );
        SDL_UnlockAudio();
    }
    playing = true;
}

// The device is paused first, so no callback is mixing while the player stops.
void Music::Stop() {
    if ( soundRunning ) {
        PauseSound();
    }
    if ( playing ) {
        SDL_LockAudio();
        Player_Stop();
        SDL_UnlockAudio();
    }
    playing = false;
}

void Music::Free() {
    Stop();
    if ( module != nullptr ) {
        SDL_LockAudio();
        Player_Free( module );
        SDL_UnlockAudio();
    }
    module = nullptr;
}

int Music::Position() {
    SDL_LockAudio();
    const int position = module->sngpos;
    SDL_UnlockAudio();
    return position;
}

int Music::Row() {
    SDL_LockAudio();
    const int row = module->patpos;
    SDL_UnlockAudio();
    return row;
}
