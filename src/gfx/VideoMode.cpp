/*
 * Walks the mode string from left to right and returns the first display that opens. Each
 * alternative is copied and lower-cased, then parsed for a size, searched for keywords and tried
 * through the VideoModeCalls table. An alternative containing "default" ends the walk whether or
 * not its mode opens.
 */
#include "gfx/VideoMode.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

const int workingCopySize = 1000;               // chars, terminator included
const int defaultWidth = 640;
const int defaultHeight = 480;

int SdlCurrentDepth() {
    const SDL_VideoInfo *info = SDL_GetVideoInfo();
    // Without a format to report the depth is 0, which SDL_SetVideoMode takes as the current
    // depth.
    return info != nullptr && info->vfmt != nullptr ? info->vfmt->BitsPerPixel : 0;
}

SDL_Surface *SetDefaultMode( const VideoModeCalls &calls ) {
    const int depth = calls.currentDepth();
    SDL_Surface *display = calls.setVideoMode( defaultWidth, defaultHeight, depth, 0 );
    if ( display == nullptr ) {
        // SDL_GetError's text lives in SDL's own buffer, which SDL_SetError rewrites.
        char reason[1024];
        snprintf( reason, sizeof( reason ), "%s", SDL_GetError() );
        SDL_SetError( "Couldn't set %ix%ix%i video mode: %s\n", defaultWidth, defaultHeight, depth, reason );
    }
    return display;
}

// Tries the alternative in workingCopy (lower-cased, cut at its ";"); null when refused.
SDL_Surface *TryAlternative( char *workingCopy, const VideoModeCalls &calls, bool &final ) {
    int width = -1;
    int height = -1;
    int depth = -1;
    // Numbers that are not there stay -1: "800x600 fullscreen" sets width and height only, and the
    // depth then comes from currentDepth.
    sscanf( workingCopy, "%ix%ix%i", &width, &height, &depth );
    if ( depth == -1 ) {
        depth = calls.currentDepth();
    }
    // The copy still holds the later alternatives, and without this cut their keywords would count
    // for this one.
    char *end = strchr( workingCopy, ';' );
    if ( end != nullptr ) {
        *end = '\0';
    }
    if ( strstr( workingCopy, "default" ) != nullptr ) {
        // In "default;800x600" the second alternative is never tried, even when the default mode
        // fails.
        final = true;
        return SetDefaultMode( calls );
    }
    Uint32 flags = SDL_HWSURFACE;
    if ( strstr( workingCopy, "fullscreen" ) != nullptr ) {
        flags |= SDL_FULLSCREEN;
    }
    if ( strstr( workingCopy, "sysram" ) != nullptr ) {
        // SDL_SWSURFACE is 0, so a surface in system memory is asked for by clearing the hardware
        // bit.
        flags &= ~SDL_HWSURFACE;
    }
    if ( strstr( workingCopy, "anyformat" ) != nullptr ) {
        flags |= SDL_ANYFORMAT;
    }
    if ( strstr( workingCopy, "doublebuf" ) != nullptr ) {
        flags |= SDL_DOUBLEBUF;
    }
    const bool emulation = strstr( workingCopy, "emulation" ) != nullptr;
    // SDL answers with the closest depth it supports, or 0 for none. Asked for 32 and answered 16,
    // the alternative is refused, unless "emulation" accepts the mismatch.
    if ( calls.videoModeOK( width, height, depth, flags ) == depth || emulation ) {
        return calls.setVideoMode( width, height, depth, flags );
    }
    return nullptr;
}

}  // namespace

const VideoModeCalls &SdlVideoModeCalls() {
    static const VideoModeCalls calls = { SdlCurrentDepth, SDL_VideoModeOK, SDL_SetVideoMode };
    return calls;
}

SDL_Surface *SetVideoModeFromString( const char *modeString ) {
    return SetVideoModeFromString( modeString, SdlVideoModeCalls() );
}

SDL_Surface *SetVideoModeFromString( const char *modeString, const VideoModeCalls &calls ) {
    if ( modeString == nullptr ) {
        return SetDefaultMode( calls );
    }
    const char *alternative = modeString;
    for ( ;; ) {
        // The working copy takes the rest of the string; an alternative that does not fit
        // whole is refused rather than tried with its keywords cut off.
        const size_t ownLength = strcspn( alternative, ";" );
        // At most 999 characters fit beside the terminator. Later alternatives may be cut off in
        // the copy, as each is copied afresh from modeString on its own turn.
        if ( ownLength < static_cast<size_t>( workingCopySize ) ) {
            char workingCopy[workingCopySize];
            snprintf( workingCopy, sizeof( workingCopy ), "%s", alternative );
            // The keywords and the "x" in the size pattern are matched in lower case, so "640X480
            // FullScreen" works too.
            for ( char *c = workingCopy; *c != '\0'; c++ ) {
                *c = static_cast<char>( tolower( static_cast<unsigned char>( *c ) ) );
            }
            bool final = false;
            SDL_Surface *display = TryAlternative( workingCopy, calls, final );
            if ( display != nullptr || final ) {
                return display;
            }
        }
        const char *separator = strchr( alternative, ';' );
        if ( separator == nullptr ) {
            // Replaces whatever error the refused alternatives left; a failed default mode has
            // already returned with its own message.
            SDL_SetError( "Cannot Set VideoMode" );
            return nullptr;
        }
        alternative = separator + 1;
    }
}
