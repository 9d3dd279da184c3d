// Writes the fuzz targets' seed corpora from the test fixtures: small archives, pictures and
// modules, whole and damaged as the fault table damages them.
//   fuzz_seeds FOLDER    writes FOLDER/resource, FOLDER/surface and FOLDER/music
// The corpora in tests/fuzz/corpus are this program's output; CI adds the build's own data.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/ArchiveFixture.h"
#include "support/DemoDataFixture.h"
#include "support/ModuleFixture.h"
#include "support/PictureFixture.h"

namespace {

// The factors keep the 12 by 7 picture made below within a byte: its last pixel (11, 6) gives 220,
// 180 and 145, so no channel wraps.
Rgb Gradient( int x, int y ) {
    return { static_cast<uint8_t>( x * 20 ), static_cast<uint8_t>( y * 30 ), static_cast<uint8_t>( 255 - x * 10 ) };
}

// Makes the parent folder first, so main needs no separate step for surface and music. A file that
// cannot be opened leaves the stream failed, and the result is false.
bool Write( const std::filesystem::path &path, const std::string &bytes ) {
    std::filesystem::create_directories( path.parent_path() );
    std::ofstream out( path, std::ios::binary | std::ios::trunc );
    out << bytes;
    return out.good();
}

// WriteTestArchive works on a path, so the archive goes through a scratch file that is read back
// and removed. The scratch folder must already exist.
std::string ArchiveOf( const std::filesystem::path &scratch, const std::vector<TestMember> &members ) {
    const std::string path = ( scratch / "seed.pak" ).string();
    if ( !WriteTestArchive( path, members ) ) {
        return "";
    }
    std::ifstream in( path, std::ios::binary );
    const std::string bytes( ( std::istreambuf_iterator<char>( in ) ), std::istreambuf_iterator<char>() );
    std::filesystem::remove( path );
    return bytes;
}

// Takes the member by value and returns the changed copy, so a damaged member can be written in
// the middle of a member list. The change is a plain function pointer, so the lambdas passed here
// cannot capture.
TestMember Changed( TestMember member, void ( *change )( TestMember & ) ) {
    change( member );
    return member;
}

// RLE8 codes: runs of 255 pixels of colour 1, then the end of the bitmap.
std::string Runs( int count ) {
    std::string codes;
    for ( int i = 0; i < count; i++ ) {
        codes += std::string( "\xFF\x01", 2 );
    }
    // The length is given because the code starts with a zero byte; as a plain C string it would
    // be empty.
    return codes + std::string( "\x00\x01", 2 );
}

}  // namespace

int main( int argc, char **argv ) {
    if ( argc != 2 ) {
        std::fprintf( stderr, "usage: fuzz_seeds FOLDER\n" );
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const std::filesystem::path resource = folder / "resource";
    const std::filesystem::path surface = folder / "surface";
    const std::filesystem::path music = folder / "music";
    // Needed before the first ArchiveOf, which uses this folder as its scratch space before Write
    // has had a chance to create it.
    std::filesystem::create_directories( resource );

    const TestPicture gradient = MakePicture( 12, 7, Gradient );
    const std::string module = MakeModule( ModuleShape() );
    // Gathered with &=, which does not short-circuit: after one failure the remaining seeds are
    // still written, and the exit code is 1.
    bool written = true;

    const std::string demo = ArchiveOf( resource, DemoDataMembers() );
    written &= Write( resource / "demo.pak", demo );
    // The cut drops the end of the file, where a zip keeps its central directory.
    written &= Write( resource / "demo-cut.pak", demo.substr( 0, demo.size() / 2 ) );
    written &= Write( resource / "kinds.pak", ArchiveOf( resource, {
        StoredMember( "data/zik.xm", module.substr( 0, 300 ) ),
        DeflatedMember( "data/font.bmp", EncodeBMP( gradient ) ),
        StoredMember( "data/yoq.bmp", "" ),
        Changed( DeflatedMember( "data/marble.bmp", SampleText( 2000 ) ), []( TestMember &m ) { m.wrongCrc = true; } ),
        Changed( DeflatedMember( "data/tuto.bmp", SampleText( 2000 ) ), []( TestMember &m ) { m.keptBytes = 100; } ),
    } ) );
    // Sizes that the 500 bytes of sample text do not bear out: the largest signed 32-bit value,
    // then 5 GiB, which no longer fits 32 bits and needs the ll suffix, then a huge compressed
    // size.
    written &= Write( resource / "claims.pak", ArchiveOf( resource, {
        Changed( DeflatedMember( "data/zik.xm", SampleText( 500 ) ), []( TestMember &m ) { m.declaredSize = 0x7FFFFFFF; } ),
        Changed( DeflatedMember( "data/font.bmp", SampleText( 500 ) ), []( TestMember &m ) { m.declaredSize = 5ll << 30; } ),
        Changed( StoredMember( "data/yoq.bmp", SampleText( 500 ) ), []( TestMember &m ) { m.declaredCompressedSize = 0x7FFFFFF0; } ),
    } ) );
    written &= Write( resource / "methods.pak", ArchiveOf( resource, {
        Changed( StoredMember( "data/zik.xm", SampleText( 300 ) ), []( TestMember &m ) { m.method = 12; } ),
        Changed( StoredMember( "data/font.bmp", SampleText( 300 ) ), []( TestMember &m ) { m.password = "secret"; } ),
    } ) );
    // The 5 characters of "data/" bring the names to 256 and 605. The ordinary member comes last,
    // so both long names lie ahead of it.
    written &= Write( resource / "long-names.pak", ArchiveOf( resource, {
        StoredMember( "data/" + std::string( 251, 'n' ), "256 characters" ),
        StoredMember( "data/" + std::string( 600, 'm' ), "605 characters" ),
        StoredMember( "data/font.bmp", "after the long names" ),
    } ) );

    written &= Write( surface / "gradient.bmp", EncodeBMP( gradient ) );
    written &= Write( surface / "gradient.tga", EncodeTGA( gradient ) );
    written &= Write( surface / "small.bmp", EncodeBMP( MakePicture( smallPictureSize, smallPictureSize, SmallPicturePixel ) ) );
    // The pixel bytes of this and the next four pictures match their claimed shapes, each row
    // padded to 4 bytes: here 16 rows of 16.
    written &= Write( surface / "palette8.bmp", ClaimedBMP( { 16, 16, 8, 0, std::string( 256, '\x07' ) } ) );
    // 15 pixels of 4 bits take 7.5 bytes, padded to 8; 9 rows make 72.
    written &= Write( surface / "palette4.bmp", ClaimedBMP( { 15, 9, 4, 0, std::string( 72, '\x35' ) } ) );
    // 33 pixels of 1 bit spill into a fifth byte, padded to 8; 4 rows make 32.
    written &= Write( surface / "mono.bmp", ClaimedBMP( { 33, 4, 1, 0, std::string( 32, '\x5A' ) } ) );
    written &= Write( surface / "rgb16.bmp", ClaimedBMP( { 7, 3, 16, 0, std::string( 48, '\x21' ) } ) );
    // A negative height in a BMP means the rows run from the top down; 4 rows of 20 bytes make 80.
    written &= Write( surface / "rgb32.bmp", ClaimedBMP( { 5, -4, 32, 0, std::string( 80, '\x44' ) } ) );
    // Ten runs of 255 make 2550 pixels, exactly 255 by 10, with no end-of-line codes between the
    // rows.
    written &= Write( surface / "rle8.bmp", ClaimedBMP( { 255, 10, 8, 1, Runs( 10 ) } ) );
    // Packet byte FF repeats the 3-byte colour after it 128 times, so three packets fill the three
    // rows.
    written &= Write( surface / "rle-tga.tga", ClaimedTGA( { 128, 3, 24, 10, std::string( "\xFF\x10\x20\x30", 4 ) + "\xFF\x10\x20\x30\xFF\x10\x20\x30" } ) );
    // Claims about 2.7 billion bytes of pixels, more than a signed 32-bit size holds, and carries
    // 64.
    written &= Write( surface / "absurd.bmp", ClaimedBMP( { 30000, 30000, 24, 0, std::string( 64, '\0' ) } ) );
    written &= Write( surface / "absurd.tga", ClaimedTGA( { 8000, 8000, 32, 2, std::string( 64, '\0' ) } ) );

    ModuleShape slow;
    slow.rows = 64;
    slow.speed = 6;
    slow.orders = 3;
    ModuleShape restarting;
    restarting.orders = 4;
    // The restart position lies inside the 4 orders.
    restarting.restart = 2;
    ModuleShape silent;
    silent.orders = 2;
    silent.notes = false;
    written &= Write( music / "demo-shape.xm", module );
    written &= Write( music / "slow.xm", MakeModule( slow ) );
    written &= Write( music / "restarting.xm", MakeModule( restarting ) );
    written &= Write( music / "silent.xm", MakeModule( silent ) );
    written &= Write( music / "cut-short.xm", module.substr( 0, 400 ) );
    return written ? 0 : 1;
}
