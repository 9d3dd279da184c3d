#include "Pictures.h"

namespace {

const int cellWidth = 8;
const int cellHeight = 14;
const int cellsPerRow = 16;
const int firstCode = 32;
const int lastCode = 127;

// From the top of a glyph to its foot: pale gold, orange, a deep rose.
const Colour glyphTop = Rgb( 255, 250, 200 );
const Colour glyphMiddle = Rgb( 255, 176, 48 );
const Colour glyphFoot = Rgb( 214, 48, 96 );

Colour GradientAt( int row ) {
    const double t = row / double( cellHeight - 1 );
    return t < 0.5 ? Mix( glyphTop, glyphMiddle, t * 2.0 ) : Mix( glyphMiddle, glyphFoot, t * 2.0 - 1.0 );
}

}  // namespace

Picture MakeFontPicture( const ConsoleFont &font ) {
    const int glyphCount = lastCode - firstCode + 1;
    Picture picture( cellsPerRow * cellWidth, ( glyphCount / cellsPerRow ) * cellHeight );
    // Glyphs shorter than a cell sit at its top; the font's own rows are used as they are.
    for ( int code = firstCode; code <= lastCode; code++ ) {
        const int left = ( code - firstCode ) % cellsPerRow * cellWidth;
        const int top = ( code - firstCode ) / cellsPerRow * cellHeight;
        for ( int y = 0; y < cellHeight; y++ ) {
            for ( int x = 0; x < cellWidth; x++ ) {
                if ( font.Pixel( static_cast<uint32_t>( code ), x, y ) ) {
                    picture.At( left + x, top + y ) = GradientAt( y );
                }
            }
        }
    }
    return picture;
}
