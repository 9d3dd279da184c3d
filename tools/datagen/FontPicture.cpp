#include "Pictures.h"

namespace {

const int cellWidth = 8;
const int cellHeight = 14;
const int cellsPerRow = 16;
const int firstCode = 32;
const int lastCode = 127;

// From the top of a glyph to its foot: pale gold, light gold, a light rose. Light enough that
// the closing scroller, blended at half strength, still reads against its half-dark ring.
const Colour glyphTop = Rgb( 255, 254, 236 );
const Colour glyphMiddle = Rgb( 255, 238, 168 );
const Colour glyphFoot = Rgb( 255, 198, 218 );
// A ring two pixels wide around every glyph, inside its cell: near black, but not the black
// that is the font picture's colour key (it stays apart from it even in 16-bit colour), so it
// travels with the glyph onto every picture. The title scene draws its texts into a feedback
// that turns and magnifies them all over the screen: the wider the dark ring, the more of
// that field is dark and the fewer of its pixels jump between gold and dark from frame to
// frame, and the darker the ground right around every text.
const Colour outline = Rgb( 4, 2, 10 );
const int outlineReach = 2;                 // pixels from the glyph, diagonals counted as one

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
        auto inGlyph = [&]( int x, int y ) {
            return x >= 0 && y >= 0 && x < cellWidth && y < cellHeight && font.Pixel( static_cast<uint32_t>( code ), x, y );
        };
        for ( int y = 0; y < cellHeight; y++ ) {
            for ( int x = 0; x < cellWidth; x++ ) {
                bool nearGlyph = false;
                for ( int dy = -outlineReach; dy <= outlineReach; dy++ ) {
                    for ( int dx = -outlineReach; dx <= outlineReach; dx++ ) {
                        nearGlyph = nearGlyph || inGlyph( x + dx, y + dy );
                    }
                }
                if ( inGlyph( x, y ) ) {
                    picture.At( left + x, top + y ) = GradientAt( y );
                } else if ( nearGlyph ) {
                    picture.At( left + x, top + y ) = outline;
                }
            }
        }
    }
    return picture;
}
