// libFuzzer target: Surface::Load over arbitrary bytes, BMP first, then TGA, as the demo loads
// its pictures; a picture that loads is converted to 32-bit pixels, which reads every one.
#include <SDL.h>
#include <cstddef>
#include <cstdint>

#include "FuzzFiles.h"
#include "diag/Error.h"
#include "gfx/Surface.h"

namespace {

SDL_PixelFormat *DisplayLikeFormat() {
    static SDL_Surface *format = SDL_CreateRGBSurface( 0, 1, 1, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0 );
    return format->format;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput( const uint8_t *data, size_t size ) {
    const std::string &path = WriteInput( data, size );
    Surface picture;
    try {
        picture.Load( path.c_str() );
    } catch ( const Error & ) {
        return 0;
    }
    picture.Convert( DisplayLikeFormat(), 0 );
    return 0;
}
