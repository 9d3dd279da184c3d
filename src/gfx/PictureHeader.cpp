#include "gfx/PictureHeader.h"

#include <cstdint>

namespace {

// BMP: the file header, then the information header whose size comes first.
const size_t bmpFileHeaderSize = 14;
const size_t bmpCoreHeaderSize = 12;            // 16-bit width and height
const size_t bmpInfoHeaderSize = 40;            // 32-bit signed width and height, then compression
const size_t bmpHeaderBytes = bmpFileHeaderSize + bmpInfoHeaderSize;
const uint32_t bmpUncompressed = 0;
const uint32_t bmpRle8 = 1;
const uint32_t bmpRle4 = 2;
const uint32_t bmpBitFields = 3;
const uint32_t bmpAlphaBitFields = 6;
// An RLE code of two bytes spells out at most 255 pixels.
const uint64_t rlePixelsPerCode = 255;
const uint64_t rleCodeBytes = 2;

// TGA: an 18-byte header, the image identifier, the colour map, then the pixels.
const size_t tgaHeaderBytes = 18;
const uint8_t tgaColourMapped = 1;
const uint8_t tgaTrueColour = 2;
const uint8_t tgaGrey = 3;
const uint8_t tgaRleFlag = 8;                   // types 9-11 are 1-3 run-length encoded
// A TGA packet is a count byte and at least one pixel, and stands for at most 128 pixels.
const uint64_t tgaPixelsPerPacket = 128;

uint32_t Little( const Uint8 *bytes, int count ) {
    uint32_t value = 0;
    for ( int i = count - 1; i >= 0; i-- ) {
        value = value << 8 | bytes[i];
    }
    return value;
}

// Reads up to count bytes from the stream's position and puts the position back; the bytes the
// stream holds from that position on go to remaining. False when the stream cannot tell its size.
bool Peek( SDL_RWops *stream, Uint8 *bytes, size_t count, size_t &got, uint64_t &remaining ) {
    const int start = SDL_RWtell( stream );
    const int end = SDL_RWseek( stream, 0, RW_SEEK_END );
    if ( start < 0 || end < start || SDL_RWseek( stream, start, RW_SEEK_SET ) != start ) {
        return false;
    }
    const int read = SDL_RWread( stream, bytes, 1, static_cast<int>( count ) );
    SDL_RWseek( stream, start, RW_SEEK_SET );
    got = read > 0 ? static_cast<size_t>( read ) : 0;
    remaining = static_cast<uint64_t>( end - start );
    return true;
}

// Whether rows of rowBytes each, the last one without its padding, fit in available bytes.
bool RowsFit( uint64_t rows, uint64_t rowBytes, uint64_t lastRowBytes, uint64_t available ) {
    if ( rows == 0 ) {
        return true;
    }
    if ( lastRowBytes > available ) {
        return false;
    }
    return rowBytes == 0 || rows - 1 <= ( available - lastRowBytes ) / rowBytes;
}

}  // namespace

bool BmpFitsStream( SDL_RWops *stream ) {
    Uint8 header[bmpHeaderBytes];
    size_t got = 0;
    uint64_t remaining = 0;
    if ( !Peek( stream, header, sizeof( header ), got, remaining ) || got < 2 || header[0] != 'B' || header[1] != 'M' ) {
        return true;
    }
    // The reader takes what is missing of a header cut short for zeros and goes on.
    if ( got < bmpFileHeaderSize + bmpCoreHeaderSize ) {
        return false;
    }
    const uint32_t pixelsAt = Little( header + 10, 4 );
    const uint32_t infoSize = Little( header + 14, 4 );
    uint64_t width = 0;
    uint64_t height = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t compression = bmpUncompressed;
    if ( infoSize == bmpCoreHeaderSize ) {
        width = Little( header + 18, 2 );
        height = Little( header + 20, 2 );
        bitsPerPixel = Little( header + 24, 2 );
    } else if ( infoSize >= bmpInfoHeaderSize && got >= bmpHeaderBytes ) {
        const int32_t signedWidth = static_cast<int32_t>( Little( header + 18, 4 ) );
        const int32_t signedHeight = static_cast<int32_t>( Little( header + 22, 4 ) );
        if ( signedWidth < 0 ) {
            return false;
        }
        // A negative height stores the rows from the top.
        width = static_cast<uint64_t>( signedWidth );
        height = signedHeight < 0 ? 0 - static_cast<uint64_t>( static_cast<int64_t>( signedHeight ) )
                                  : static_cast<uint64_t>( signedHeight );
        bitsPerPixel = Little( header + 28, 2 );
        compression = Little( header + 30, 4 );
    } else {
        return false;
    }
    // The reader starts at the pixel offset when there is one, right after the headers otherwise.
    const uint64_t start = pixelsAt != 0 ? pixelsAt : bmpFileHeaderSize + infoSize;
    const uint64_t available = remaining > start ? remaining - start : 0;
    switch ( compression ) {
        case bmpUncompressed:
        case bmpBitFields:
        case bmpAlphaBitFields: {
            // Rows are padded to whole 32-bit words.
            const uint64_t rowBits = width * bitsPerPixel;
            return RowsFit( height, ( rowBits + 31 ) / 32 * 4, ( rowBits + 7 ) / 8, available );
        }
        case bmpRle8:
        case bmpRle4:
            return width == 0 || height <= available / rleCodeBytes * rlePixelsPerCode / width;
        default:
            return false;
    }
}

bool TgaFitsStream( SDL_RWops *stream ) {
    Uint8 header[tgaHeaderBytes];
    size_t got = 0;
    uint64_t remaining = 0;
    if ( !Peek( stream, header, sizeof( header ), got, remaining ) || got < tgaHeaderBytes ) {
        return true;
    }
    const uint8_t type = header[2] & ~tgaRleFlag;
    const bool rle = ( header[2] & tgaRleFlag ) != 0;
    if ( type != tgaColourMapped && type != tgaTrueColour && type != tgaGrey ) {
        return true;
    }
    const uint64_t mapBytes = header[1] != 0 ? Little( header + 5, 2 ) * ( ( header[7] + 7ull ) / 8 ) : 0;
    const uint64_t start = tgaHeaderBytes + header[0] + mapBytes;
    const uint64_t available = remaining > start ? remaining - start : 0;
    const uint64_t pixels = static_cast<uint64_t>( Little( header + 12, 2 ) ) * Little( header + 14, 2 );
    const uint64_t pixelBytes = ( header[16] + 7ull ) / 8;
    if ( pixelBytes == 0 ) {
        return true;
    }
    if ( rle ) {
        const uint64_t packets = ( pixels + tgaPixelsPerPacket - 1 ) / tgaPixelsPerPacket;
        return packets <= available / ( 1 + pixelBytes );
    }
    return pixels <= available / pixelBytes;
}
