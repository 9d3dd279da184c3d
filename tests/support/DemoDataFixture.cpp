#include "support/DemoDataFixture.h"

#include "support/ModuleFixture.h"

namespace {

Rgb Black( int, int ) {
    return {};
}

}  // namespace

Rgb SmallPicturePixel( int x, int ) {
    return x < smallPictureSize / 2 ? Rgb() : smallPictureColour;
}

std::vector<TestMember> DemoDataMembers( const std::string &leftOut ) {
    const int fontWidth = 16 * 8;       // 16 glyph cells of 8x14 pixels, six rows of them
    const int fontHeight = 6 * 14;
    const std::vector<std::pair<std::string, std::string>> entries = {
        { "data/zik.xm", MakeModule( ModuleShape() ) },
        { "data/font.bmp", EncodeBMP( MakePicture( fontWidth, fontHeight, Black ) ) },
        { "data/vorlant.bmp", EncodeBMP( MakePicture( 64, 64, Black ) ) },
        { "data/small.bmp", EncodeBMP( MakePicture( smallPictureSize, smallPictureSize, SmallPicturePixel ) ) },
        { "data/marble.bmp", EncodeBMP( MakePicture( 64, 64, Black ) ) },
        { "data/tuto.bmp", EncodeBMP( MakePicture( 64, 64, Black ) ) },
        { "data/yoq.bmp", EncodeBMP( MakePicture( 256, 256, Black ) ) },     // the rotozoom's source size
    };
    std::vector<TestMember> members;
    for ( const auto &entry : entries ) {
        if ( entry.first != leftOut ) {
            members.push_back( DeflatedMember( entry.first, entry.second ) );
        }
    }
    return members;
}
