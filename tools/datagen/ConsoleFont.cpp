/*
 * Loads a PSF font into glyph bitmaps and a map from characters to glyph indexes, which Pixel then
 * queries. ReadConsoleFont takes the whole file into memory and picks the PSF 1 or PSF 2 reader by
 * the leading magic bytes. Either reader checks the sizes in the header, copies the glyphs and
 * only then fills the map, because the table readers take the number of entries from the glyphs
 * already stored.
 */
#include "ConsoleFont.h"

#include <algorithm>
#include <zlib.h>       // gzopen reads plain and gzip-compressed files alike

namespace {

const uint8_t psf1Magic[] = { 0x36, 0x04 };
const int psf1ModeGlyphs512 = 0x01;
const int psf1ModeHasTable = 0x02;
const int psf1ModeHasSequences = 0x04;
const uint16_t psf1Separator = 0xFFFF;
const uint16_t psf1StartSequence = 0xFFFE;

const uint8_t psf2Magic[] = { 0x72, 0xB5, 0x4A, 0x86 };
const uint32_t psf2HasTable = 0x01;
const uint8_t psf2Separator = 0xFF;
const uint8_t psf2StartSequence = 0xFE;

// gzread gives 0 at the end of the data and a negative value on an error, so the last count tells
// a full read from a broken one.
bool ReadWhole( const std::string &path, std::vector<uint8_t> &bytes ) {
    gzFile file = gzopen( path.c_str(), "rb" );
    if ( file == nullptr ) {
        return false;
    }
    uint8_t chunk[65536];
    int got;
    while ( ( got = gzread( file, chunk, sizeof( chunk ) ) ) > 0 ) {
        bytes.insert( bytes.end(), chunk, chunk + got );
    }
    gzclose( file );
    return got == 0;
}

// Little-endian; the caller makes sure that four bytes exist at this offset. The top byte is
// widened to unsigned first, since 0x80 or more shifted by 24 does not fit an int.
uint32_t Read32( const std::vector<uint8_t> &bytes, size_t at ) {
    return bytes[at] | ( bytes[at + 1] << 8 ) | ( bytes[at + 2] << 16 ) | ( static_cast<uint32_t>( bytes[at + 3] ) << 24 );
}

// One UTF-8 character from the table; at moves past it.
uint32_t DecodeUtf8( const std::vector<uint8_t> &bytes, size_t &at ) {
    const uint8_t lead = bytes[at++];
    // The lead byte tells how many bytes follow and how many of its own bits count. E2 94 80: two
    // follow, the mask is 0x0F, and 0x2 grows to 0x94 and then 0x2500.
    int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    uint32_t character = more == 0 ? lead : lead & ( 0x3F >> more );
    while ( more-- > 0 && at < bytes.size() ) {
        character = ( character << 6 ) | ( bytes[at++] & 0x3F );
    }
    return character;
}

// The caller has checked that count glyphs fit in bytes from start on. Their order matters: the
// position in font.glyphs is the index that glyphOf stores.
void CopyGlyphs( ConsoleFont &font, const std::vector<uint8_t> &bytes, size_t start, int count, size_t glyphBytes ) {
    for ( int i = 0; i < count; i++ ) {
        const auto first = bytes.begin() + static_cast<long>( start + i * glyphBytes );
        font.glyphs.emplace_back( first, first + static_cast<long>( glyphBytes ) );
    }
}

// Only single characters are mapped; sequences (after the start mark) are skipped.
bool ReadPsf1Table( ConsoleFont &font, const std::vector<uint8_t> &bytes, size_t at ) {
    for ( int glyph = 0; glyph < static_cast<int>( font.glyphs.size() ); glyph++ ) {
        bool inSequence = false;
        for ( ;; ) {
            // Each glyph's list must end with a separator, so running out of bytes here means a
            // truncated table.
            if ( at + 2 > bytes.size() ) {
                return false;
            }
            const uint16_t code = static_cast<uint16_t>( bytes[at] | ( bytes[at + 1] << 8 ) );
            at += 2;
            if ( code == psf1Separator ) {
                break;
            }
            if ( code == psf1StartSequence ) {
                inSequence = true;
            } else if ( !inSequence ) {
                // emplace keeps an existing entry, so a character listed under two glyphs stays
                // with the first.
                font.glyphOf.emplace( code, glyph );
            }
        }
    }
    return true;
}

bool ReadPsf2Table( ConsoleFont &font, const std::vector<uint8_t> &bytes, size_t at ) {
    for ( int glyph = 0; glyph < static_cast<int>( font.glyphs.size() ); glyph++ ) {
        bool inSequence = false;
        for ( ;; ) {
            if ( at >= bytes.size() ) {
                return false;
            }
            // The marks 0xFF and 0xFE do not occur in UTF-8, so they can be tested before a
            // character is decoded.
            if ( bytes[at] == psf2Separator ) {
                at++;
                break;
            }
            if ( bytes[at] == psf2StartSequence ) {
                inSequence = true;
                at++;
                continue;
            }
            const uint32_t character = DecodeUtf8( bytes, at );
            if ( !inSequence ) {
                font.glyphOf.emplace( character, glyph );
            }
        }
    }
    return true;
}

// Relies on the caller for the four header bytes. Rows are one byte wide, so the height is also
// the glyph's size: 512 glyphs of 16 rows need 4 + 8192 bytes.
bool ReadPsf1( ConsoleFont &font, const std::vector<uint8_t> &bytes, std::string &error ) {
    const int mode = bytes[2];
    font.width = 8;
    font.height = bytes[3];
    font.rowBytes = 1;
    const int count = ( mode & psf1ModeGlyphs512 ) ? 512 : 256;
    const size_t glyphBytes = static_cast<size_t>( font.height );
    if ( bytes.size() < 4 + count * glyphBytes ) {
        error = "glyphs cut short";
        return false;
    }
    CopyGlyphs( font, bytes, 4, count, glyphBytes );
    if ( mode & ( psf1ModeHasTable | psf1ModeHasSequences ) ) {
        if ( !ReadPsf1Table( font, bytes, 4 + count * glyphBytes ) ) {
            error = "Unicode table cut short";
            return false;
        }
    } else {
        // With no table, the first 128 glyphs are taken to stand in ASCII order.
        for ( int glyph = 0; glyph < 128; glyph++ ) {
            font.glyphOf.emplace( glyph, glyph );
        }
    }
    return true;
}

bool ReadPsf2( ConsoleFont &font, const std::vector<uint8_t> &bytes, std::string &error ) {
    if ( bytes.size() < 32 ) {
        error = "header cut short";
        return false;
    }
    const uint32_t headerSize = Read32( bytes, 8 );
    const uint32_t flags = Read32( bytes, 12 );
    const uint32_t count = Read32( bytes, 16 );
    const uint32_t glyphBytes = Read32( bytes, 20 );
    font.height = static_cast<int>( Read32( bytes, 24 ) );
    font.width = static_cast<int>( Read32( bytes, 28 ) );
    // Rows are padded to whole bytes: a width of 12 gives 19 / 8 = 2.
    font.rowBytes = ( font.width + 7 ) / 8;
    // Pixel finds its byte from rowBytes and height, so a glyph size that disagrees with them is
    // refused.
    if ( count > 65536 || glyphBytes != static_cast<uint32_t>( font.rowBytes * font.height ) ||
         bytes.size() < headerSize + static_cast<size_t>( count ) * glyphBytes ) {
        error = "inconsistent header or glyphs cut short";
        return false;
    }
    CopyGlyphs( font, bytes, headerSize, static_cast<int>( count ), glyphBytes );
    if ( flags & psf2HasTable ) {
        if ( !ReadPsf2Table( font, bytes, headerSize + static_cast<size_t>( count ) * glyphBytes ) ) {
            error = "Unicode table cut short";
            return false;
        }
    } else {
        for ( uint32_t glyph = 0; glyph < count && glyph < 128; glyph++ ) {
            font.glyphOf.emplace( glyph, glyph );
        }
    }
    return true;
}

}  // namespace

bool ConsoleFont::Pixel( uint32_t character, int x, int y ) const {
    const auto found = glyphOf.find( character );
    if ( found == glyphOf.end() || x < 0 || y < 0 || x >= width || y >= height ) {
        return false;
    }
    const std::vector<uint8_t> &glyph = glyphs[found->second];
    // The high bit is the leftmost pixel. With 2-byte rows, (10, 3) is in byte 3 * 2 + 1 = 7,
    // under the mask 0x80 >> 2 = 0x20.
    return ( glyph[y * rowBytes + x / 8] & ( 0x80 >> ( x % 8 ) ) ) != 0;
}

bool ReadConsoleFont( const std::string &path, ConsoleFont &font, std::string &error ) {
    std::vector<uint8_t> bytes;
    if ( !ReadWhole( path, bytes ) ) {
        error = "cannot read the file";
        return false;
    }
    // Clears what an earlier load left, as the readers append glyphs and keep existing map
    // entries. An unreadable file leaves the font untouched; a later failure can leave it partly
    // filled.
    font = ConsoleFont();
    if ( bytes.size() >= 4 && bytes[0] == psf1Magic[0] && bytes[1] == psf1Magic[1] ) {
        return ReadPsf1( font, bytes, error );
    }
    if ( bytes.size() >= 4 && std::equal( psf2Magic, psf2Magic + 4, bytes.begin() ) ) {
        return ReadPsf2( font, bytes, error );
    }
    error = "not a PSF console font";
    return false;
}
