// Resource names turned into read streams: a plain path on disk, or "zip:archive,member" for a
// member of a ZIP archive, which a file on disk under the member's own path overrides.
#pragma once

#include <SDL.h>

// A new stream at the resource's first byte, or null with SDL's error text saying why ("data.pak:
// no such file", "data.pak: not a ZIP archive", ...). The caller closes it once with SDL_RWclose.
SDL_RWops * OpenResource( const char *name );
// The member's whole content in a memory stream (or its disk override), or null, as OpenResource.
SDL_RWops * OpenArchiveMember( const char *archivePath, const char *memberPath );
// Copies source, '/' turned into the platform's separator. destination holds 4096 characters.
bool        ToNativePath( char *destination, const char *source );
// The close operation of a member stream: releases its buffer, then the stream.
int         CloseMemberStream( SDL_RWops *stream );
