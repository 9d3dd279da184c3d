// A named wrapper around one SDL surface: every picture, off-screen buffer and the display.
#pragma once

#include <SDL.h>

#include "base/Text.h"

class Surface {
public:
                Surface() = default;
    // A borrowed view: takes part in blits, never releases the SDL surface it wraps.
    explicit    Surface( SDL_Surface *view );
                ~Surface();
                Surface( const Surface & ) = delete;
    Surface &   operator=( const Surface & ) = delete;

    // A blank surface; depth below 1 means the display's format. Needs an open display.
    bool        Create( Uint32 flags, int width, int height, int depth );
    // Releases the SDL surface (borrowed or not); the name becomes "NONE".
    void        Free();
    // A picture from a resource name, BMP first, then TGA; throws Error when none results.
    void        Load( const char *resourceName );
    // One decoder on the stream, which stays open; a surface already held is released first
    // (through Free), whether the decoder succeeds or not.
    bool        LoadBMP( SDL_RWops *stream );
    bool        LoadTGA( SDL_RWops *stream );
    // To the given pixel format, or the display's when format is null.
    bool        Convert( SDL_PixelFormat *format, Uint32 flags );
    bool        SetColorKey( Uint32 key, bool rle );
    // Alpha 0 switches per-surface alpha off; 255 is opaque.
    bool        SetAlpha( int alpha, bool rle );
    // SDL_UpperBlit on copies of both rectangles; false on failure, lost set on result -2.
    bool        BlitRect( const SDL_Rect &srcRect, Surface &target, const SDL_Rect &dstRect );
    // The whole surface at (x, y) of target; true whatever the blit gave.
    bool        Blit( Surface &target, Sint16 x, Sint16 y );

    Text        name;                       // "NONE" after Free, the size or resource name
    bool        lost = false;               // a blit reported lost video memory
    bool        borrowed = false;           // the SDL surface belongs to someone else
    SDL_Surface *sdlSurface = nullptr;      // the wrapped surface, or none
};
