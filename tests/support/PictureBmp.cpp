// The fixtures' BMP files: the data generator's own BMP writer, fed the picture's 8-bit pixels
// (each component n as n / 255, which the writer rounds back to n).
#include "support/PictureFixture.h"

#include "datagen/Picture.h"    // Picture, Colour, EncodeBmp; its function Rgb hides the pixel type here

std::string EncodeBMP( const TestPicture &picture ) {
    Picture painted( picture.width, picture.height );
    for ( int y = 0; y < picture.height; y++ ) {
        for ( int x = 0; x < picture.width; x++ ) {
            const auto pixel = picture.At( x, y );
            painted.At( x, y ) = Colour{ pixel.r / 255.0, pixel.g / 255.0, pixel.b / 255.0 };
        }
    }
    return EncodeBmp( painted );
}
