// The reader the module loader pulls a module through: libmikmod's own reader record over a
// resource stream. It lives on the loader's caller's stack for one load.
#pragma once

#include <SDL.h>
#include <mikmod.h>

struct ModuleReader {
    // Fills the library's record with the five operations; the stream stays the caller's.
    explicit    ModuleReader( SDL_RWops *stream );

    MREADER     reader;             // what the library is handed: Seek, Tell, Read, Get, Eof, iobase
    SDL_RWops * stream;             // read from, never closed here
};
