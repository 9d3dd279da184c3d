#include "res/ResourceStream.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>   // stat: the archive's size bounds what its members can hold
#include <unzip.h>      // minizip's reader

namespace {

const size_t pathBufferSize = 4096;             // characters, terminator included
const char *const archivePrefix = "zip:";
const size_t archivePrefixLength = 4;
const int caseInsensitive = 2;                  // unzLocateFile's comparison that ignores letter case
const uLong storedMethod = 0;
const uLong deflatedMethod = Z_DEFLATED;
const uLong encryptedFlag = 1;                  // bit 0 of the member's general purpose flags
// Deflate never turns one byte of input into more than 1032 bytes of output.
const unsigned long long deflateMaxRatio = 1032;

// Why the file at path does not open for reading, as SDL's error text: "PATH: no such file", or
// the C library's words for another cause.
void SetFileError( const char *path ) {
    FILE *file = fopen( path, "rb" );
    const int error = errno;
    if ( file != nullptr ) {
        // It opens now: whatever refused it before has said so in SDL's error text already.
        fclose( file );
        return;
    }
    SDL_SetError( "%s: %s", path, error == ENOENT ? "no such file" : strerror( error ) );
}

// Why unzOpen gave no handle for path, from the file's first bytes: it is missing or unreadable,
// empty, a ZIP archive without members, one cut short or with a damaged directory (it starts
// with a member's header), or no ZIP archive at all.
void SetArchiveError( const char *path ) {
    FILE *file = fopen( path, "rb" );
    if ( file == nullptr ) {
        SetFileError( path );
        return;
    }
    unsigned char signature[4];
    const size_t got = fread( signature, 1, sizeof( signature ), file );
    fclose( file );
    if ( got == 0 ) {
        SDL_SetError( "%s: an empty file", path );
    } else if ( got == sizeof( signature ) && memcmp( signature, "PK\3\4", 4 ) == 0 ) {
        SDL_SetError( "%s: a damaged ZIP archive", path );
    } else if ( got == sizeof( signature ) && memcmp( signature, "PK\5\6", 4 ) == 0 ) {
        SDL_SetError( "%s: a ZIP archive without members", path );
    } else {
        SDL_SetError( "%s: not a ZIP archive", path );
    }
}

// Copies source into a path buffer; false, with nothing copied, when it does not fit.
bool CopyPath( char *destination, const char *source ) {
    const size_t length = strlen( source );
    if ( length >= pathBufferSize ) {
        return false;
    }
    memcpy( destination, source, length + 1 );
    return true;
}

// The member stream: SDL 1.2's memory stream over the member's heap buffer, read-only, whose
// close releases the buffer with the stream.
int SDLCALL MemberSeek( SDL_RWops *stream, int offset, int whence ) {
    Uint8 *const base = stream->hidden.mem.base;
    const long long size = stream->hidden.mem.stop - base;
    long long position = 0;
    switch ( whence ) {
        case RW_SEEK_SET: position = offset; break;
        case RW_SEEK_CUR: position = ( stream->hidden.mem.here - base ) + static_cast<long long>( offset ); break;
        case RW_SEEK_END: position = size + offset; break;
        default:
            SDL_SetError( "Unknown value for 'whence'" );
            return -1;
    }
    if ( position < 0 ) {
        position = 0;
    }
    if ( position > size ) {
        position = size;
    }
    stream->hidden.mem.here = base + position;
    return static_cast<int>( position );
}

int SDLCALL MemberRead( SDL_RWops *stream, void *destination, int size, int count ) {
    if ( size <= 0 || count <= 0 ) {
        return 0;
    }
    const size_t available = static_cast<size_t>( stream->hidden.mem.stop - stream->hidden.mem.here );
    size_t bytes = static_cast<size_t>( size ) * static_cast<size_t>( count );
    if ( bytes > available ) {
        bytes = available;
    }
    memcpy( destination, stream->hidden.mem.here, bytes );
    stream->hidden.mem.here += bytes;
    return static_cast<int>( bytes / static_cast<size_t>( size ) );
}

int SDLCALL MemberWrite( SDL_RWops *, const void *, int, int ) {
    SDL_SetError( "Can't write to read-only memory" );
    return -1;
}

// A stream over buffer that takes the buffer over, or null (the buffer is then still the caller's).
SDL_RWops *MakeMemberStream( Uint8 *buffer, int size ) {
    SDL_RWops *stream = SDL_AllocRW();
    if ( stream == nullptr ) {
        return nullptr;
    }
    stream->seek = MemberSeek;
    stream->read = MemberRead;
    stream->write = MemberWrite;
    stream->close = CloseMemberStream;
    stream->type = 0;
    stream->hidden.mem.base = buffer;
    stream->hidden.mem.here = buffer;
    stream->hidden.mem.stop = buffer + size;
    return stream;
}

long long FileSize( const char *path ) {
    struct stat status;
    return stat( path, &status ) == 0 ? static_cast<long long>( status.st_size ) : -1;
}

// Why the member's directory entry describes data this reader cannot decode, or null when it
// can: the data must be unencrypted, stored or deflated, in a size a stream can hold and the
// archive can back: its compressed bytes lie within the archive, a stored member is no longer
// than its data, and a deflated one no longer than deflate can expand it to. A header that claims
// more is refused before a buffer of that size is asked for.
const char *Undecodable( const unz_file_info &info, long long archiveSize ) {
    const char *const damaged = "has a damaged directory entry";
    if ( ( info.flag & encryptedFlag ) != 0 ) {
        return "is encrypted";
    }
    const unsigned long long compressed = info.compressed_size;
    const unsigned long long size = info.uncompressed_size;
    if ( info.compression_method != storedMethod && info.compression_method != deflatedMethod ) {
        return "is compressed by a method other than stored or deflated";
    }
    if ( size > static_cast<unsigned long long>( INT_MAX ) || archiveSize < 0 ||
         compressed > static_cast<unsigned long long>( archiveSize ) ) {
        return damaged;
    }
    if ( info.compression_method == storedMethod ) {
        return size <= compressed ? nullptr : damaged;
    }
    return size <= compressed * deflateMaxRatio ? nullptr : damaged;
}

// The open member's whole content in a member stream, or null with SDL's error text saying why.
SDL_RWops *ReadCurrentMember( unzFile archive, int size, const char *archivePath, const char *memberPath ) {
    // One byte at least, so that an empty member has a buffer of its own too.
    Uint8 *buffer = static_cast<Uint8 *>( malloc( size > 0 ? static_cast<size_t>( size ) : 1 ) );
    if ( buffer == nullptr ) {
        SDL_SetError( "%s: %s does not fit in memory", archivePath, memberPath );
        return nullptr;
    }
    const int delivered = unzReadCurrentFile( archive, buffer, static_cast<unsigned>( size ) );
    if ( delivered != size ) {
        free( buffer );
        SDL_SetError( "%s: %s is damaged", archivePath, memberPath );
        return nullptr;
    }
    SDL_RWops *stream = MakeMemberStream( buffer, size );
    if ( stream == nullptr ) {
        free( buffer );
    }
    return stream;
}

// The member of the open archive as a member stream, or null with SDL's error text saying why.
SDL_RWops *ReadMember( unzFile archive, const char *archivePath, const char *memberPath ) {
    const int located = unzLocateFile( archive, memberPath, caseInsensitive );
    if ( located != UNZ_OK ) {
        if ( located == UNZ_END_OF_LIST_OF_FILE ) {
            SDL_SetError( "%s: no member %s", archivePath, memberPath );
        } else if ( located == UNZ_PARAMERROR ) {
            SDL_SetError( "%s: no member %s (a member's name has at most 255 characters)", archivePath, memberPath );
        } else {
            SDL_SetError( "%s: its directory is damaged", archivePath );
        }
        return nullptr;
    }
    unz_file_info info;
    if ( unzGetCurrentFileInfo( archive, &info, nullptr, 0, nullptr, 0, nullptr, 0 ) != UNZ_OK ) {
        SDL_SetError( "%s: its directory is damaged", archivePath );
        return nullptr;
    }
    if ( const char *reason = Undecodable( info, FileSize( archivePath ) ) ) {
        SDL_SetError( "%s: %s %s", archivePath, memberPath, reason );
        return nullptr;
    }
    if ( unzOpenCurrentFile( archive ) != UNZ_OK ) {
        SDL_SetError( "%s: %s is damaged", archivePath, memberPath );
        return nullptr;
    }
    SDL_RWops *stream = ReadCurrentMember( archive, static_cast<int>( info.uncompressed_size ), archivePath, memberPath );
    // A checksum mismatch reported here does not reject a member whose bytes all arrived.
    unzCloseCurrentFile( archive );
    return stream;
}

}  // namespace

SDL_RWops *OpenResource( const char *name ) {
    char prefix[archivePrefixLength + 1];
    size_t prefixLength = 0;
    while ( prefixLength < archivePrefixLength && name[prefixLength] != '\0' ) {
        prefix[prefixLength] = name[prefixLength];
        prefixLength++;
    }
    prefix[prefixLength] = '\0';

    if ( SDL_strcasecmp( prefix, archivePrefix ) != 0 ) {
        char path[pathBufferSize];
        if ( strlen( name ) >= pathBufferSize ) {
            SDL_SetError( "the name is too long" );
            return nullptr;
        }
        ToNativePath( path, name );
        SDL_RWops *stream = SDL_RWFromFile( path, "rb" );
        if ( stream == nullptr ) {
            SetFileError( path );
        }
        return stream;
    }

    char archivePath[pathBufferSize];
    if ( !CopyPath( archivePath, name + archivePrefixLength ) ) {
        SDL_SetError( "the name is too long" );
        return nullptr;
    }
    char *comma = strrchr( archivePath, ',' );
    if ( comma == nullptr ) {
        SDL_SetError( "no ',' between the archive and the member" );
        return nullptr;
    }
    *comma = '\0';
    char memberPath[pathBufferSize];
    CopyPath( memberPath, comma + 1 );
    return OpenArchiveMember( archivePath, memberPath );
}

SDL_RWops *OpenArchiveMember( const char *archivePath, const char *memberPath ) {
    char nativePath[pathBufferSize];
    if ( strlen( memberPath ) >= pathBufferSize ) {
        SDL_SetError( "the name is too long" );
        return nullptr;
    }
    ToNativePath( nativePath, memberPath );
    // A file on disk under the member's own path is read instead; the archive is not opened.
    if ( FILE *overrideFile = fopen( nativePath, "rb" ) ) {
        fclose( overrideFile );
        return SDL_RWFromFile( nativePath, "rb" );
    }

    unzFile archive = unzOpen( archivePath );
    if ( archive == nullptr ) {
        SetArchiveError( archivePath );
        return nullptr;
    }
    SDL_RWops *stream = ReadMember( archive, archivePath, memberPath );
    unzClose( archive );
    return stream;
}

int CloseMemberStream( SDL_RWops *stream ) {
    if ( stream == nullptr ) {
        return 0;
    }
    free( stream->hidden.mem.base );
    SDL_FreeRW( stream );
    return 0;
}
