/*
 * Flattens an SDL surface of any pixel size from one to four bytes into packed three-byte pixels,
 * dropping row padding and alpha. Surfaces with four-byte pixels and full 8-bit colour channels
 * take a quick path of plain shifts; the rest go through SDL_GetRGB.
 */
#include "capture/FramePixels.h"

void ReadRgb( SDL_Surface *surface, std::vector<uint8_t> &rgb ) {
    rgb.resize( static_cast<size_t>( surface->w ) * surface->h * 3 );
    if ( SDL_MUSTLOCK( surface ) ) {
        SDL_LockSurface( surface );
    }
    const SDL_PixelFormat *format = surface->format;
    const int bytesPerPixel = format->BytesPerPixel;
    uint8_t *out = rgb.data();
    // The display's own format, 8 bits a channel: the channels straight from their shifts.
    const bool whole8BitChannels = bytesPerPixel == 4 && format->Rloss == 0 && format->Gloss == 0 && format->Bloss == 0;
    // The flag sits in both loop conditions, so exactly one of the two loops runs. With Gshift 8,
    // a pixel 0x00123456 shifts to 0x1234 and the cast keeps 0x34.
    for ( int y = 0; y < surface->h && whole8BitChannels; y++ ) {
        // pitch counts bytes and may exceed the width's worth of pixels, so the row is found in
        // bytes before the cast.
        const Uint32 *row = reinterpret_cast<const Uint32 *>( static_cast<const Uint8 *>( surface->pixels ) + y * surface->pitch );
        for ( int x = 0; x < surface->w; x++ ) {
            out[0] = static_cast<uint8_t>( row[x] >> format->Rshift );
            out[1] = static_cast<uint8_t>( row[x] >> format->Gshift );
            out[2] = static_cast<uint8_t>( row[x] >> format->Bshift );
            out += 3;
        }
    }
    for ( int y = 0; y < surface->h && !whole8BitChannels; y++ ) {
        const Uint8 *row = static_cast<const Uint8 *>( surface->pixels ) + y * surface->pitch;
        for ( int x = 0; x < surface->w; x++ ) {
            Uint32 pixel = 0;
            const Uint8 *at = row + x * bytesPerPixel;
            if ( bytesPerPixel == 4 ) {
                pixel = *reinterpret_cast<const Uint32 *>( at );
            } else if ( bytesPerPixel == 2 ) {
                pixel = *reinterpret_cast<const Uint16 *>( at );
            } else if ( bytesPerPixel == 3 ) {
                // Lowest byte first: 0x11, 0x22, 0x33 become 0x332211.
                pixel = static_cast<Uint32>( at[0] | at[1] << 8 | at[2] << 16 );
            } else {
                pixel = *at;
            }
            // Widens narrow channels to the full range, a 5-bit 31 to 255, and looks one-byte
            // pixels up in the palette.
            SDL_GetRGB( pixel, surface->format, &out[0], &out[1], &out[2] );
            out += 3;
        }
    }
    if ( SDL_MUSTLOCK( surface ) ) {
        SDL_UnlockSurface( surface );
    }
}
