#include "res/ResourceStream.h"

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

// Whether the member's directory entry describes data this reader can decode, in a size a stream
// can hold and the archive can back: its compressed bytes lie within the archive, a stored member
// is no longer than its data, and a deflated one no longer than deflate can expand it to. A header
// that claims more is refused before a buffer of that size is asked for.
bool Decodable( const unz_file_info &info, long long archiveSize ) {
    if ( ( info.flag & encryptedFlag ) != 0 ) {
        return false;
    }
    const unsigned long long compressed = info.compressed_size;
    const unsigned long long size = info.uncompressed_size;
    if ( size > static_cast<unsigned long long>( INT_MAX ) || archiveSize < 0 ||
         compressed > static_cast<unsigned long long>( archiveSize ) ) {
        return false;
    }
    if ( info.compression_method == storedMethod ) {
        return size <= compressed;
    }
    if ( info.compression_method == deflatedMethod ) {
        return size <= compressed * deflateMaxRatio;
    }
    return false;
}

// The open member's whole content in a member stream, or null.
SDL_RWops *ReadCurrentMember( unzFile archive, int size ) {
    // One byte at least, so that an empty member has a buffer of its own too.
    Uint8 *buffer = static_cast<Uint8 *>( malloc( size > 0 ? static_cast<size_t>( size ) : 1 ) );
    if ( buffer == nullptr ) {
        return nullptr;
    }
    const int delivered = unzReadCurrentFile( archive, buffer, static_cast<unsigned>( size ) );
    if ( delivered != size ) {
        free( buffer );
        return nullptr;
    }
    SDL_RWops *stream = MakeMemberStream( buffer, size );
    if ( stream == nullptr ) {
        free( buffer );
    }
    return stream;
}

// The member of the open archive as a member stream, or null.
SDL_RWops *ReadMember( unzFile archive, long long archiveSize, const char *memberPath ) {
    if ( unzLocateFile( archive, memberPath, caseInsensitive ) != UNZ_OK ) {
        return nullptr;
    }
    unz_file_info info;
    if ( unzGetCurrentFileInfo( archive, &info, nullptr, 0, nullptr, 0, nullptr, 0 ) != UNZ_OK ||
         !Decodable( info, archiveSize ) ) {
        return nullptr;
    }
    if ( unzOpenCurrentFile( archive ) != UNZ_OK ) {
        return nullptr;
    }
    SDL_RWops *stream = ReadCurrentMember( archive, static_cast<int>( info.uncompressed_size ) );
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
            return nullptr;
        }
        ToNativePath( path, name );
        return SDL_RWFromFile( path, "rb" );
    }

    char archivePath[pathBufferSize];
    if ( !CopyPath( archivePath, name + archivePrefixLength ) ) {
        return nullptr;
    }
    char *comma = strrchr( archivePath, ',' );
    if ( comma == nullptr ) {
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
        return nullptr;
    }
    SDL_RWops *stream = ReadMember( archive, FileSize( archivePath ), memberPath );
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
