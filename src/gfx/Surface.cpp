/*
 * Creates, converts and blits one SDL surface held by a pointer that may be null, in which case
 * the operations that need a surface answer false. Create and Convert replace the held surface by
 * way of Free, which also resets the name and the lost flag, so what is set before Free does not
 * outlive it. Create copies its default format from the display, so a video mode has to be set
 * first. Blit goes through BlitRect, which raises lost.
 */
#include "gfx/Surface.h"

#include <cassert>

namespace {

const Uint32 colorKeyFlag = SDL_SRCCOLORKEY;                    // 0x1000
const Uint32 rleFlag = SDL_RLEACCEL;                            // 0x4000
const Uint32 alphaFlag = SDL_SRCALPHA;                          // 0x10000
const int videoMemoryLost = -2;                                 // SDL_UpperBlit's result

struct ChannelMasks {
    Uint32 r, g, b, a;
};

// Masks for an explicit depth that differs from the display's; false for depths not offered.
bool MasksForDepth( int depth, ChannelMasks &masks ) {
    switch ( depth ) {
        // No masks at 8 bits: the pixels are palette indices, and Create fills the palette
        // afterwards.
        case 8:  masks = { 0, 0, 0, 0 }; return true;
        case 16: masks = { 0xF800, 0x07E0, 0x001F, 0 }; return true;
        case 24: masks = { 0xFF0000, 0x00FF00, 0x0000FF, 0 }; return true;
        case 32: masks = { 0xFF0000, 0x00FF00, 0x0000FF, 0 }; return true;
        default: return false;
    }
}

// Entry RRRGGGBB gets red r*32, green g*32, blue b*64; the fourth byte is left alone.
void WritePalette332( SDL_Palette *palette ) {
    for ( int r = 0; r < 8; r++ ) {
        for ( int g = 0; g < 8; g++ ) {
            for ( int b = 0; b < 4; b++ ) {
                // For example r = 7, g = 3, b = 2 is entry 224 + 12 + 2 = 238 with the colour 224,
                // 96, 128. The last entry, 255, is 224, 224, 192, so the palette has no full
                // white.
                SDL_Color &color = palette->colors[r * 32 + g * 4 + b];
                color.r = static_cast<Uint8>( r * 32 );
                color.g = static_cast<Uint8>( g * 32 );
                color.b = static_cast<Uint8>( b * 64 );
            }
        }
    }
}

}  // namespace

Surface::Surface( SDL_Surface *view ) : borrowed( true ), sdlSurface( view ) {
}

Surface::~Surface() {
    if ( !borrowed ) {
        Free();
    }
}

bool Surface::Create( Uint32 flags, int width, int height, int depth ) {
    const SDL_Surface *display = SDL_GetVideoSurface();
    assert( display != nullptr && "Surface::Create needs an open display" );
    if ( display == nullptr ) {
        return false;
    }
    const SDL_PixelFormat *format = display->format;
    const int displayDepth = format->BitsPerPixel;
    const ChannelMasks displayMasks = { format->Rmask, format->Gmask, format->Bmask, format->Amask };

    // Has to come before the naming below, since releasing a surface sets the name to "NONE".
    Free();
    if ( depth < 1 ) {
        sdlSurface = SDL_CreateRGBSurface( flags, width, height, displayDepth,
                                           displayMasks.r, displayMasks.g, displayMasks.b, displayMasks.a );
        name.Format( "%ix%ix%i", width, height, displayDepth );
    } else {
        // Named before creation, so a failed creation still leaves the size name.
        name.Format( "%ix%ix%i", width, height, depth );
        ChannelMasks masks = displayMasks;
        // The display's own depth keeps the display's masks, whatever their layout; another depth
        // takes the fixed ones. A depth such as 12 has none, so nothing is created and the result
        // is false.
        if ( depth == displayDepth || MasksForDepth( depth, masks ) ) {
            sdlSurface = SDL_CreateRGBSurface( flags, width, height, depth, masks.r, masks.g, masks.b, masks.a );
        }
    }
    if ( sdlSurface != nullptr && sdlSurface->format->BitsPerPixel == 8 && sdlSurface->format->palette != nullptr ) {
        WritePalette332( sdlSurface->format->palette );
    }
    return sdlSurface != nullptr;
}

void Surface::Free() {
    // With nothing held, name and lost stay as they are. Load depends on this: it sets the
    // resource name first, and the Free inside LoadBMP and LoadTGA must not overwrite it.
    if ( sdlSurface == nullptr ) {
        return;
    }
    SDL_FreeSurface( sdlSurface );
    sdlSurface = nullptr;
    name.Assign( "NONE" );
    lost = false;
}

bool Surface::Convert( SDL_PixelFormat *format, Uint32 flags ) {
    if ( sdlSurface == nullptr ) {
        return false;
    }
    if ( format == nullptr ) {
        SDL_Surface *display = SDL_GetVideoSurface();
        if ( display == nullptr ) {
            return false;
        }
        format = display->format;
    }
    // Converted before the old surface is released, because the old one is the input and has to
    // survive a failure. After a success the name is "NONE", set by Free.
    SDL_Surface *converted = SDL_ConvertSurface( sdlSurface, format, flags );
    if ( converted == nullptr ) {
        return false;
    }
    Free();
    sdlSurface = converted;
    return true;
}

bool Surface::SetColorKey( Uint32 key, bool rle ) {
    if ( sdlSurface == nullptr ) {
        return false;
    }
    return SDL_SetColorKey( sdlSurface, rle ? colorKeyFlag | rleFlag : colorKeyFlag, key ) == 0;
}

bool Surface::SetAlpha( int alpha, bool rle ) {
    if ( sdlSurface == nullptr ) {
        return false;
    }
    if ( alpha == 0 ) {
        // Without the alpha flag SDL does not blend, so alpha 0 draws the surface solid, not
        // invisible.
        return SDL_SetAlpha( sdlSurface, 0, 0 ) == 0;
    }
    // The cast keeps the low 8 bits, so alpha is meant to be 1 to 255 here. SDL's own result is
    // not passed on.
    SDL_SetAlpha( sdlSurface, rle ? alphaFlag | rleFlag : alphaFlag, static_cast<Uint8>( alpha ) );
    return true;
}

bool Surface::BlitRect( const SDL_Rect &srcRect, Surface &target, const SDL_Rect &dstRect ) {
    if ( sdlSurface == nullptr ) {
        return false;
    }
    // SDL 1.2 refused a missing target with an error; sdl12-compat dereferences it.
    if ( target.sdlSurface == nullptr ) {
        SDL_SetError( "SDL_UpperBlit: passed a NULL surface" );
        return false;
    }
    // SDL clips the rectangles it is given; the caller's stay as they were.
    SDL_Rect src = srcRect;
    SDL_Rect dst = dstRect;
    const int result = SDL_UpperBlit( sdlSurface, &src, target.sdlSurface, &dst );
    if ( result == 0 ) {
        return true;
    }
    // The flag goes up on this surface, the source of the blit, and other failures leave it
    // unchanged.
    if ( result == videoMemoryLost ) {
        lost = true;
    }
    return false;
}

bool Surface::Blit( Surface &target, Sint16 x, Sint16 y ) {
    if ( sdlSurface == nullptr ) {
        return false;
    }
    const Uint16 w = static_cast<Uint16>( sdlSurface->w );
    const Uint16 h = static_cast<Uint16>( sdlSurface->h );
    const SDL_Rect src = { 0, 0, w, h };
    const SDL_Rect dst = { x, y, w, h };
    // SDL takes only the position from dst and does not scale. The result is dropped, so a caller
    // that must know of a failure uses BlitRect.
    BlitRect( src, target, dst );
    return true;
}
