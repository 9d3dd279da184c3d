/*
 * Writes picture files byte by byte in memory, in two ways. MakePicture fills a picture row by row
 * from the top, and EncodeTGA writes those pixels out in the same order under a header that
 * matches them. ClaimedBMP and ClaimedTGA instead copy the claim's fields into a header and append
 * claim.data as it is, so the size a header promises and the bytes that follow can disagree.
 */
#include "support/PictureFixture.h"

#include "base/LittleEndian.h"

namespace {

const int bmpFileHeaderSize = 14;
const int bmpInfoHeaderSize = 40;
const int tgaTrueColour = 2;            // image type: uncompressed true colour
const int tgaTopLeftOrigin = 0x20;      // image descriptor: rows stored from the top

// TGA stores a 24-bit pixel blue first, the reverse of the order in Rgb.
void PutBgr( std::string &out, const Rgb &colour ) {
    Put8( out, colour.b );
    Put8( out, colour.g );
    Put8( out, colour.r );
}

}  // namespace

TestPicture MakePicture( int width, int height, Rgb ( *colour )( int x, int y ) ) {
    TestPicture picture;
    picture.width = width;
    picture.height = height;
    for ( int y = 0; y < height; y++ ) {
        for ( int x = 0; x < width; x++ ) {
            // The rows go in whole, one after the other, so pixel (x, y) lands at y * width + x,
            // where TestPicture::At looks for it.
            picture.pixels.push_back( colour( x, y ) );
        }
    }
    return picture;
}

std::string EncodeTGA( const TestPicture &picture ) {
    std::string out;
    Put8( out, 0 );                     // no image id
    Put8( out, 0 );                     // no colour map
    Put8( out, tgaTrueColour );
    out.append( 5, '\0' );              // colour map: first entry, length, entry size
    Put16( out, 0 );                    // x origin
    Put16( out, 0 );                    // y origin
    Put16( out, picture.width );
    Put16( out, picture.height );
    Put8( out, 24 );
    Put8( out, tgaTopLeftOrigin );
    for ( const Rgb &colour : picture.pixels ) {
        PutBgr( out, colour );
    }
    return out;
}

std::string ClaimedBMP( const PictureClaim &claim ) {
    // A palette has 2^bits entries of 4 bytes: 1 bit gives 8 bytes, 8 bits give 1024, and 24 bits
    // give none.
    const int paletteBytes = claim.bitsPerPixel <= 8 ? 4 << claim.bitsPerPixel : 0;
    // The pixel data begins at 54 with no palette and at 14 + 40 + 1024 = 1078 with 8 bits.
    const int dataOffset = bmpFileHeaderSize + bmpInfoHeaderSize + paletteBytes;
    std::string out;
    out += "BM";
    // This size and the image size below come from the bytes really given, not from the claimed
    // width and height.
    Put32( out, static_cast<uint32_t>( dataOffset + claim.data.size() ) );
    Put32( out, 0 );
    Put32( out, static_cast<uint32_t>( dataOffset ) );
    Put32( out, bmpInfoHeaderSize );
    Put32( out, static_cast<uint32_t>( claim.width ) );
    // The cast keeps the bits of a negative height: -2 is written as 0xFFFFFFFE, which reads back
    // as -2.
    Put32( out, static_cast<uint32_t>( claim.height ) );
    Put16( out, 1 );
    Put16( out, claim.bitsPerPixel );
    Put32( out, static_cast<uint32_t>( claim.compression ) );
    Put32( out, static_cast<uint32_t>( claim.data.size() ) );
    Put32( out, 2835 );
    Put32( out, 2835 );
    Put32( out, 0 );
    Put32( out, 0 );
    out.append( static_cast<size_t>( paletteBytes ), '\0' );
    return out + claim.data;
}

std::string ClaimedTGA( const PictureClaim &claim ) {
    std::string out;
    Put8( out, 0 );
    Put8( out, 0 );
    // In a TGA this byte is the image type, so the claim's default of 0 says "no image data";
    // uncompressed true colour needs 2.
    Put8( out, claim.compression );
    out.append( 5, '\0' );
    Put16( out, 0 );
    Put16( out, 0 );
    Put16( out, claim.width );
    Put16( out, claim.height );
    Put8( out, claim.bitsPerPixel );
    Put8( out, tgaTopLeftOrigin );
    return out + claim.data;
}
