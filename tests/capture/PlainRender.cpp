/*
 * Plays a module through libmikmod's software mixer without the capture program, to give tests
 * something to compare its output with. SongPlaces notes when each row begins, and RenderSpans
 * returns the mixed bytes. Both start the library and shut it down again around one module, and
 * return an empty result if it cannot be started.
 */
#include "PlainRender.h"

#include <mikmod.h>

#include "support/PlainMixer.h"

namespace {

const int bytesPerFrame = 4;
const int64_t longest = 600LL * 44100;  // sample frames, should the song never get there

// The mixer as the demo sets it up, and the module started as the demo starts it.
MODULE *StartModule( const std::string &path ) {
    if ( !StartPlainMixer() ) {
        return nullptr;
    }
    MODULE *module = Player_Load( path.c_str(), 16, 0 );
    if ( module == nullptr ) {
        MikMod_Exit();
        return nullptr;
    }
    // With wrap set, the song goes on from its restart position instead of stopping at its end.
    module->wrap = 1;
    Player_Start( module );
    Player_SetVolume( 60 );
    return module;
}

void StopModule( MODULE *module ) {
    Player_Stop();
    Player_Free( module );
    MikMod_Exit();
}

}  // namespace

std::vector<SongPlace> SongPlaces( const std::string &path, int stopAt ) {
    std::vector<SongPlace> places;
    MODULE *module = StartModule( path );
    if ( module == nullptr ) {
        return places;
    }
    places.push_back( { 0, module->sngpos, module->patpos } );
    SBYTE frame[bytesPerFrame];
    // Mixing one sample frame per step dates each change of row exactly; the count includes the
    // frame just mixed. If the limit ends the loop, the last place is not stopAt.
    for ( int64_t mixed = 1; places.back().position != stopAt && mixed < longest; mixed++ ) {
        VC_WriteBytes( frame, bytesPerFrame );
        if ( module->sngpos != places.back().position || module->patpos != places.back().row ) {
            places.push_back( { mixed, module->sngpos, module->patpos } );
        }
    }
    StopModule( module );
    return places;
}

std::string RenderSpans( const std::string &path, const std::vector<int64_t> &spanEnds ) {
    std::string sound;
    MODULE *module = StartModule( path );
    if ( module == nullptr ) {
        return sound;
    }
    int64_t mixed = 0;
    for ( int64_t end : spanEnds ) {
        // The ends are running totals and must not decrease: ends 1 and 706 give spans of 4 and
        // 2820 bytes.
        std::string span( static_cast<size_t>( end - mixed ) * bytesPerFrame, '\0' );
        VC_WriteBytes( reinterpret_cast<SBYTE *>( &span[0] ), static_cast<ULONG>( span.size() ) );
        sound += span;
        mixed = end;
    }
    StopModule( module );
    return sound;
}
