// libFuzzer target: an archive image opened through the resource layer. Each input is written
// as the archive; a few member names are opened, each stream read to its end and closed.
#include <SDL.h>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFiles.h"
#include "res/ResourceStream.h"

namespace {

// Members of the demo's archive, one in other letter case, and one the archive lacks.
const char *const memberNames[] = { "data/zik.xm", "data/font.bmp", "DATA/YOQ.BMP", "data/none.bmp" };

}  // namespace

extern "C" int LLVMFuzzerTestOneInput( const uint8_t *data, size_t size ) {
    const std::string &archive = WriteInput( data, size );
    for ( const char *member : memberNames ) {
        SDL_RWops *stream = OpenResource( ( "zip:" + archive + "," + member ).c_str() );
        if ( stream == nullptr ) {
            continue;
        }
        char chunk[4096];
        while ( SDL_RWread( stream, chunk, 1, sizeof( chunk ) ) > 0 ) {
        }
        // Seeks outside the member are clamped; the end is where reading stopped.
        SDL_RWseek( stream, -1, RW_SEEK_SET );
        SDL_RWseek( stream, 1 << 30, RW_SEEK_CUR );
        SDL_RWclose( stream );
    }
    return 0;
}
