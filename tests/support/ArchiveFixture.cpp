/*
 * Builds ZIP files through minizip's raw mode, where the caller supplies the finished bytes, sizes
 * and checksum, so a member's headers can disagree with its data. WriteTestArchive passes each
 * member to WriteMember, which compresses, cuts and appends it, and then closes the archive. Only
 * after that does PatchEntry rewrite the file on disk for members whose method or compressed size
 * minizip would not record as asked. Failures are gathered into one result, and the remaining
 * members are still processed.
 */
#include "support/ArchiveFixture.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <zip.h>    // minizip's writer
#include <zlib.h>   // raw deflate and crc32 for the members' data

namespace {

const int storedMethod = 0;
const int deflatedMethod = Z_DEFLATED;
const uint64_t zip32Limit = 0xFFFFFFFFu;    // sizes from here on need the zip64 extra field

// Offsets in the ZIP records (little-endian fields).
const uint32_t centralEntrySignature = 0x02014B50;
const size_t centralMethodAt = 10;
const size_t centralCompressedSizeAt = 20;
const size_t centralNameLengthAt = 28;
const size_t centralExtraLengthAt = 30;
const size_t centralCommentLengthAt = 32;
const size_t centralLocalOffsetAt = 42;
const size_t centralNameAt = 46;
const size_t localMethodAt = 8;
const size_t localCompressedSizeAt = 18;

// Starts at the highest byte and shifts down, so 50 4B 01 02 reads as 0x02014B50. The cast to
// uint8_t stops bytes from 0x80 up being sign-extended into the result. The value holds at most
// four bytes.
uint32_t ReadLittle( const std::string &bytes, size_t at, int count ) {
    uint32_t value = 0;
    for ( int i = count - 1; i >= 0; i-- ) {
        value = value << 8 | static_cast<uint8_t>( bytes[at + i] );
    }
    return value;
}

// Overwrites in place and never changes the length, so the offsets stored elsewhere in the archive
// stay valid. With a count of 2, 300 (0x012C) becomes 2C 01.
void WriteLittle( std::string &bytes, size_t at, uint32_t value, int count ) {
    for ( int i = 0; i < count; i++ ) {
        bytes[at + i] = static_cast<char>( ( value >> ( 8 * i ) ) & 0xFF );
    }
}

bool Writable( int method ) {
    return method == storedMethod || method == deflatedMethod;
}

// What minizip's writer cannot be asked for (another method, a compressed size that lies) is
// written into the member's local header and directory entry afterwards.
bool PatchEntry( const std::string &path, const TestMember &member ) {
    std::string bytes;
    {
        std::ifstream in( path, std::ios::binary );
        std::ostringstream content;
        content << in.rdbuf();
        bytes = content.str();
    }
    bool patched = false;
    // The bound keeps the fixed part of a directory entry, 46 bytes, inside the buffer before any
    // field is read. The loop goes on after a match, so entries that share the name are patched
    // too.
    for ( size_t at = 0; at + centralNameAt <= bytes.size(); at++ ) {
        if ( ReadLittle( bytes, at, 4 ) != centralEntrySignature ) {
            continue;
        }
        const size_t nameLength = ReadLittle( bytes, at + centralNameLengthAt, 2 );
        // Compares the full stored name, so a member whose name merely begins with this one does
        // not match.
        if ( bytes.compare( at + centralNameAt, nameLength, member.name ) != 0 ) {
            continue;
        }
        // The directory entry holds the offset of the member's local header, which lets both
        // copies of a field be changed together.
        const size_t local = ReadLittle( bytes, at + centralLocalOffsetAt, 4 );
        if ( !Writable( member.method ) ) {
            WriteLittle( bytes, at + centralMethodAt, static_cast<uint32_t>( member.method ), 2 );
            WriteLittle( bytes, local + localMethodAt, static_cast<uint32_t>( member.method ), 2 );
        }
        if ( member.declaredCompressedSize >= 0 ) {
            const uint32_t size = static_cast<uint32_t>( member.declaredCompressedSize );
            WriteLittle( bytes, at + centralCompressedSizeAt, size, 4 );
            WriteLittle( bytes, local + localCompressedSizeAt, size, 4 );
        }
        patched = true;
        // Skips the variable-length name, extra field and comment. The final -1 offsets the loop's
        // own increment: with a 5-byte name and nothing else, at grows by 50 and then 1, landing
        // 51 bytes on, just past the entry.
        at += centralNameAt + nameLength + ReadLittle( bytes, at + centralExtraLengthAt, 2 ) +
              ReadLittle( bytes, at + centralCommentLengthAt, 2 ) - 1;
    }
    std::ofstream out( path, std::ios::binary | std::ios::trunc );
    out << bytes;
    return patched && out.good();
}

// The member's data as a raw deflate stream (no zlib header), as ZIP stores it.
std::string Deflate( const std::string &content ) {
    z_stream stream = {};
    deflateInit2( &stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY );
    // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH has room for
    // the whole stream; the string is then trimmed to total_out.
    std::string out( deflateBound( &stream, content.size() ), '\0' );
    stream.next_in = reinterpret_cast<Bytef *>( const_cast<char *>( content.data() ) );
    stream.avail_in = static_cast<uInt>( content.size() );
    stream.next_out = reinterpret_cast<Bytef *>( &out[0] );
    stream.avail_out = static_cast<uInt>( out.size() );
    deflate( &stream, Z_FINISH );
    out.resize( stream.total_out );
    deflateEnd( &stream );
    return out;
}

bool WriteMember( zipFile archive, const TestMember &member ) {
    std::string data = member.method == deflatedMethod ? Deflate( member.content ) : member.content;
    // The cut is made after compression, so keptBytes counts stored bytes, not content bytes. A
    // value at or above the data's size changes nothing.
    if ( member.keptBytes >= 0 && static_cast<size_t>( member.keptBytes ) < data.size() ) {
        data.resize( static_cast<size_t>( member.keptBytes ) );
    }
    // Taken over the full, uncompressed content, so cutting the data leaves the checksum
    // describing what the member should have held.
    uLong crc = crc32( 0, reinterpret_cast<const Bytef *>( member.content.data() ), static_cast<uInt>( member.content.size() ) );
    if ( member.wrongCrc ) {
        crc ^= 0x5A5A5A5Au;
    }
    const uint64_t declared = member.declaredSize >= 0 ? static_cast<uint64_t>( member.declaredSize ) : member.content.size();
    const int zip64 = declared >= zip32Limit ? 1 : 0;
    const char *password = member.password.empty() ? nullptr : member.password.c_str();

    // Raw mode: the bytes go in as given and the directory takes the sizes and checksum we name.
    zip_fileinfo info = {};
    // Any other method is opened as stored, with the content uncompressed; PatchEntry puts the
    // real number in later.
    const int method = Writable( member.method ) ? member.method : storedMethod;
    if ( zipOpenNewFileInZip4_64( archive, member.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                  Z_BEST_COMPRESSION, 1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, password, crc, 0, 0,
                                  zip64 ) != ZIP_OK ) {
        return false;
    }
    bool written = true;
    if ( !data.empty() ) {
        written = zipWriteInFileInZip( archive, data.data(), static_cast<unsigned>( data.size() ) ) == ZIP_OK;
    }
    return zipCloseFileInZipRaw64( archive, declared, crc ) == ZIP_OK && written;
}

}  // namespace

TestMember StoredMember( const std::string &name, const std::string &content ) {
    TestMember member;
    member.name = name;
    member.content = content;
    member.method = storedMethod;
    return member;
}

TestMember DeflatedMember( const std::string &name, const std::string &content ) {
    TestMember member = StoredMember( name, content );
    member.method = deflatedMethod;
    return member;
}

bool WriteTestArchive( const std::string &path, const std::vector<TestMember> &members ) {
    std::remove( path.c_str() );
    zipFile archive = zipOpen64( path.c_str(), APPEND_STATUS_CREATE );
    if ( archive == nullptr ) {
        return false;
    }
    bool written = true;
    for ( const TestMember &member : members ) {
        // The call stands before && so that a member is written even when an earlier one failed.
        written = WriteMember( archive, member ) && written;
    }
    written = zipClose( archive, nullptr ) == ZIP_OK && written;
    // Patching has to wait for zipClose, which writes the central directory that PatchEntry
    // searches.
    for ( const TestMember &member : members ) {
        if ( !Writable( member.method ) || member.declaredCompressedSize >= 0 ) {
            written = PatchEntry( path, member ) && written;
        }
    }
    return written;
}

std::string SampleText( size_t length ) {
    std::string text;
    char line[32];
    for ( int number = 0; text.size() < length; number++ ) {
        snprintf( line, sizeof( line ), "line %d of the sample\n", number );
        text += line;
    }
    // Cuts the last line to reach the exact length: 30 takes two lines of 21 bytes and drops 12. A
    // length of 0 skips the loop and gives an empty string.
    text.resize( length );
    return text;
}
