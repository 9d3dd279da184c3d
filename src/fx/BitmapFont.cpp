#include "fx/BitmapFont.h"

namespace {

const int glyphWidth = 8;                       // pixels, also the pen's advance
const int glyphHeight = 14;                     // pixels
const int cellsPerRow = 16;
const int firstCode = 32;                       // space, the top-left cell
const int lastCode = 127;

}  // namespace

void DrawText( SDL_Surface *dst, int x, int y, const char *text, SDL_Surface *font ) {
    for ( const char *c = text; *c != '\0'; c++, x += glyphWidth ) {
        // A char may be signed: codes 128 to 255 would otherwise arrive negative.
        const int code = static_cast<unsigned char>( *c );
        // A code without a cell draws nothing; the pen still advances.
        if ( code < firstCode || code > lastCode ) {
            continue;
        }
        const int cell = code - firstCode;
        SDL_Rect srcRect = { static_cast<Sint16>( cell % cellsPerRow * glyphWidth ),
                             static_cast<Sint16>( cell / cellsPerRow * glyphHeight ), glyphWidth, glyphHeight };
        SDL_Rect dstRect = { static_cast<Sint16>( x ), static_cast<Sint16>( y ), glyphWidth, glyphHeight };
        SDL_UpperBlit( font, &srcRect, dst, &dstRect );
    }
}
