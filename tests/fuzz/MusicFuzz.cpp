// libFuzzer target: Music::Load over arbitrary bytes through the demo's module reader, then a
// few seconds of the module mixed with VC_WriteBytes, as the audio callback mixes it. The
// library's player and mixer only meet what the loaders let through when the module plays.
#include <SDL.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mikmod.h>
#include <vector>

#include "FuzzFiles.h"
#include "diag/Error.h"
#include "sound/Music.h"
#include "sound/SoundOutput.h"

namespace {

const int mixRate = demoSound.rate;             // Hz, as the demo asks
const int deviceBufferBytes = demoSound.deviceFrames * demoFrameBytes;
const int mixedSeconds = 3;

}  // namespace

extern "C" int LLVMFuzzerInitialize( int *, char *** ) {
    // No device: the mixer is set up from the request, and this thread is the only one mixing.
    setenv( "SDL_AUDIODRIVER", "orbivolta-fuzz-no-device", 1 );
    OpenSound( demoSound );
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput( const uint8_t *data, size_t size ) {
    const std::string &path = WriteInput( data, size );
    Music music;
    try {
        music.Load( path.c_str() );
    } catch ( const Error & ) {
        return 0;
    }
    // Music::Start plays only on an open device; the player is started here instead.
    Player_Start( music.module );
    Player_SetVolume( 60 );
    std::vector<SBYTE> buffer( deviceBufferBytes );
    for ( int mixed = 0; mixed < mixRate * 4 * mixedSeconds && Player_Active(); mixed += deviceBufferBytes ) {
        VC_WriteBytes( buffer.data(), deviceBufferBytes );
    }
    Player_Stop();
    music.Free();
    return 0;
}
