/*
 * Builds the demo's data members in memory: a generated module and six generated BMP pictures,
 * each wrapped as a deflated archive member. The result is only a list, which the caller still has
 * to write to an archive.
 */
#include "support/DemoDataFixture.h"

#include "demo/DataMembers.h"
#include "support/ModuleFixture.h"

namespace {

Rgb Black( int, int ) {
    return {};
}

}  // namespace

Rgb SmallPicturePixel( int x, int ) {
    // With a size of 32, x from 0 to 15 gives the default colour and 16 to 31 the set one.
    return x < smallPictureSize / 2 ? Rgb() : smallPictureColour;
}

std::vector<TestMember> DemoDataMembers( const std::string &leftOut ) {
    const int fontWidth = 16 * 8;       // 16 glyph cells of 8x14 pixels, six rows of them
    const int fontHeight = 6 * 14;
    const std::vector<std::pair<std::string, std::string>> entries = {
        { dataMember::music, MakeModule( ModuleShape() ) },
        { dataMember::font, EncodeBMP( MakePicture( fontWidth, fontHeight, Black ) ) },
        { dataMember::logo, EncodeBMP( MakePicture( 64, 64, Black ) ) },
        { dataMember::small, EncodeBMP( MakePicture( smallPictureSize, smallPictureSize, SmallPicturePixel ) ) },
        { dataMember::marble, EncodeBMP( MakePicture( 64, 64, Black ) ) },
        { dataMember::tuto, EncodeBMP( MakePicture( 64, 64, Black ) ) },
        { dataMember::yoq, EncodeBMP( MakePicture( 256, 256, Black ) ) },   // the rotozoom's source size
    };
    std::vector<TestMember> members;
    for ( const auto &entry : entries ) {
        // A name that matches no entry leaves all seven in place.
        if ( entry.first != leftOut ) {
            members.push_back( DeflatedMember( entry.first, entry.second ) );
        }
    }
    return members;
}
