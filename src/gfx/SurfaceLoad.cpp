#include "gfx/Surface.h"

#include <SDL_image.h>  // IMG_LoadTGA_RW, the fallback decoder

#include "diag/Error.h"
#include "gfx/PictureHeader.h"
#include "res/ResourceStream.h"

namespace {

const int keepStreamOpen = 0;   // SDL_LoadBMP_RW's freesrc: the caller closes the stream

}  // namespace

void Surface::Load( const char *resourceName ) {
    if ( sdlSurface != nullptr ) {
        Free();
    }
    name.Assign( resourceName );
    SDL_RWops *stream = OpenResource( resourceName );
    if ( stream != nullptr ) {
        const int start = SDL_RWtell( stream );
        if ( !LoadBMP( stream ) ) {
            // The BMP reader may have read some of the data; the TGA reader starts from the top.
            SDL_RWseek( stream, start, RW_SEEK_SET );
            LoadTGA( stream );
        }
        SDL_RWclose( stream );
    }
    if ( sdlSurface == nullptr ) {
        throw Error( "Cannot Load Bitmap: '%s'", name.c_str() );
    }
}

bool Surface::LoadBMP( SDL_RWops *stream ) {
    Free();
    sdlSurface = BmpFitsStream( stream ) ? SDL_LoadBMP_RW( stream, keepStreamOpen ) : nullptr;
    return sdlSurface != nullptr;
}

bool Surface::LoadTGA( SDL_RWops *stream ) {
    Free();
    sdlSurface = TgaFitsStream( stream ) ? IMG_LoadTGA_RW( stream ) : nullptr;
    return sdlSurface != nullptr;
}
