// Resource names opened against archives and files made in a fresh working directory.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "res/ResourceStream.h"
#include "support/ArchiveFixture.h"
#include "support/Process.h"

namespace {

// The 300 bytes matter: the seek test below works out its positions from them.
const std::string storedText = SampleText( 300 );
const std::string deflatedText = SampleText( 20000 );
const std::string checksumText = SampleText( 5000 );
// 4 MiB of real data behind a very small member. A plausibility check on declared sizes must still
// let it through.
const std::string zeros( 4 << 20, '\0' );      // deflates close to deflate's highest ratio
// "data/" adds 5 characters, so this name has 255, the longest entry name expected to open. The
// next two have 256 and 300.
const std::string name255 = "data/" + std::string( 250, 'a' );
const std::string name256 = "data/" + std::string( 251, 'b' );
const std::string name300 = "data/" + std::string( 295, 'c' );

enum class Opens {
    Nothing,
    Member,     // a member stream; the archive is already closed again
    File,       // a file stream, from a plain path or a disk override
};

struct OpenCase {
    const char *what;
    std::string name;
    Opens opens;
    std::string content;        // what the stream delivers; when nothing opens, SDL's error text
};

// The directory iterator's own descriptor is part of the count, so compare two counts and do not
// rely on the absolute number.
int OpenFileCount() {
    int count = 0;
    for ( const auto &entry : std::filesystem::directory_iterator( "/proc/self/fd" ) ) {
        ( void )entry;
        count++;
    }
    return count;
}

void WriteDiskFile( const std::string &path, const std::string &content ) {
    std::filesystem::path file( path );
    if ( file.has_parent_path() ) {
        // An ofstream does not create directories, so missing parents are made first.
        std::filesystem::create_directories( file.parent_path() );
    }
    std::ofstream( path, std::ios::binary ) << content;
}

// Everything from the stream's current position to its end.
std::string ReadAll( SDL_RWops *stream ) {
    std::string content;
    char chunk[4096];
    int got = 0;
    // With an object size of 1 the result is a byte count. Both 0 at the end and -1 on an error
    // stop the loop.
    while ( ( got = SDL_RWread( stream, chunk, 1, sizeof( chunk ) ) ) > 0 ) {
        content.append( chunk, static_cast<size_t>( got ) );
    }
    return content;
}

const std::string tooLong = " (a member's name has at most 255 characters)";

std::string DamagedEntry( const std::string &member ) {
    return "data.pak: " + member + " has a damaged directory entry";
}

std::string OtherMethod( const std::string &member ) {
    return "data.pak: " + member + " is compressed by a method other than stored or deflated";
}

// Takes a copy, lets the function change it and returns it, so a damaged member can be written as
// one expression inside the list.
TestMember Damaged( TestMember member, void ( *damage )( TestMember & ) ) {
    damage( member );
    return member;
}

// A working directory holding data.pak with members sound and damaged, a second archive whose
// name has a comma, a file that is no archive, and disk files beside them.
class ResourceStreamTest : public testing::Test {
protected:
    void SetUp() override {
        previous = std::filesystem::current_path();
        folder = MakeTempDir( "res" );
        ASSERT_FALSE( folder.empty() );
        // All names below are relative, and so are the resource names the tests open, so this
        // precedes the writing.
        std::filesystem::current_path( folder );
        ASSERT_TRUE( WriteTestArchive( "data.pak", DataMembers() ) );
        ASSERT_TRUE( WriteTestArchive( "a,b.pak", { StoredMember( "data/x.txt", "inside a,b.pak" ) } ) );
        // Begins with a zip entry's signature but has no archive structure after it, so
        // recognising the first bytes is not enough.
        WriteDiskFile( "damaged.pak", "PK\3\4 this is not an archive" );
        // Has the same path as a member of data.pak but other content, which tells the two sources
        // apart.
        WriteDiskFile( "data/override.txt", "from the disk" );
        // Three characters, shorter than the "zip:" prefix, so the prefix test must cope with a
        // name that ends early.
        WriteDiskFile( "zip", "a plain file named zip" );
    }
    void TearDown() override {
        // The working directory is restored before the folder it pointed to is removed.
        std::filesystem::current_path( previous );
        RemoveTree( folder );
    }

    static std::vector<TestMember> DataMembers() {
        // Large enough that the 1000 bytes kept from it cannot be the whole member, stored or
        // deflated.
        const std::string cutSource = SampleText( 100000 );
        return {
            StoredMember( "data/stored.txt", storedText ),
            DeflatedMember( "data/deflated.txt", deflatedText ),
            StoredMember( "data/empty.txt", "" ),
            DeflatedMember( "data/empty-deflated.txt", "" ),
            DeflatedMember( "Data/Mixed.TXT", "mixed case entry" ),
            DeflatedMember( "data/twice.txt", "first entry" ),
            DeflatedMember( "DATA/TWICE.TXT", "second entry" ),
            DeflatedMember( "data/override.txt", "from the archive" ),
            DeflatedMember( "data/zeros.bin", zeros ),
            StoredMember( "data/a", "member a" ),
            Damaged( DeflatedMember( "data/bad-crc.txt", checksumText ), []( TestMember &m ) { m.wrongCrc = true; } ),
            Damaged( DeflatedMember( "data/cut.txt", cutSource ), []( TestMember &m ) { m.keptBytes = 1000; } ),
            Damaged( StoredMember( "data/cut-stored.txt", cutSource ), []( TestMember &m ) { m.keptBytes = 1000; } ),
            Damaged( DeflatedMember( "data/larger.txt", SampleText( 1000 ) ), []( TestMember &m ) { m.declaredSize = 1500; } ),
            Damaged( DeflatedMember( "data/bomb.txt", SampleText( 1000 ) ), []( TestMember &m ) { m.declaredSize = INT_MAX; } ),
            Damaged( DeflatedMember( "data/bomb-compressed.txt", SampleText( 1000 ) ), []( TestMember &m ) {
                // A claim of about 2 GB, the largest size an int can hold, so a check against
                // INT_MAX alone would pass it.
                m.declaredSize = INT_MAX;
                // Claiming 1 GiB of compressed data brings the ratio down to about 2 to 1, which
                // is believable. Only a comparison with the archive's real length exposes it.
                m.declaredCompressedSize = 1 << 30;
            } ),
            Damaged( DeflatedMember( "data/huge.txt", SampleText( 1000 ) ), []( TestMember &m ) { m.declaredSize = 3000000000LL; } ),
            Damaged( DeflatedMember( "data/huge64.txt", SampleText( 1000 ) ), []( TestMember &m ) { m.declaredSize = 5000000000LL; } ),
            Damaged( StoredMember( "data/bzip2.txt", SampleText( 1000 ) ), []( TestMember &m ) { m.method = 12; } ),
            Damaged( StoredMember( "data/lzma.txt", SampleText( 1000 ) ), []( TestMember &m ) { m.method = 14; } ),
            Damaged( StoredMember( "data/encrypted.txt", SampleText( 1000 ) ), []( TestMember &m ) { m.password = "secret"; } ),
            StoredMember( name255, "255 characters" ),
            StoredMember( name256, "256 characters" ),
            StoredMember( name300, "300 characters" ),
        };
    }

    std::filesystem::path previous;
    std::string folder;
};

}  // namespace

TEST_F( ResourceStreamTest, OpensWhatTheNameSays ) {
    const OpenCase cases[] = {
        { "stored member", "zip:data.pak,data/stored.txt", Opens::Member, storedText },
        { "deflated member", "zip:data.pak,data/deflated.txt", Opens::Member, deflatedText },
        { "prefix in capitals", "ZIP:data.pak,data/deflated.txt", Opens::Member, deflatedText },
        { "prefix in mixed case", "zIp:data.pak,data/stored.txt", Opens::Member, storedText },
        { "member path in capitals", "zip:data.pak,DATA/STORED.TXT", Opens::Member, storedText },
        { "entry in mixed case", "zip:data.pak,data/mixed.txt", Opens::Member, "mixed case entry" },
        { "first of two entries that differ in case", "zip:data.pak,Data/Twice.txt", Opens::Member, "first entry" },
        { "stored member of size 0", "zip:data.pak,data/empty.txt", Opens::Member, "" },
        { "deflated member of size 0", "zip:data.pak,data/empty-deflated.txt", Opens::Member, "" },
        { "archive name with a comma", "zip:a,b.pak,data/x.txt", Opens::Member, "inside a,b.pak" },
        { "wrong checksum, all bytes inflate", "zip:data.pak,data/bad-crc.txt", Opens::Member, checksumText },
        { "deflate at its highest ratio", "zip:data.pak,data/zeros.bin", Opens::Member, zeros },
        { "entry name of 255 characters", "zip:data.pak," + name255, Opens::Member, "255 characters" },
        { "disk override", "zip:data.pak,data/override.txt", Opens::File, "from the disk" },
        { "disk override, archive missing", "zip:missing.pak,data/override.txt", Opens::File, "from the disk" },
        { "disk override, archive damaged", "zip:damaged.pak,data/override.txt", Opens::File, "from the disk" },
        { "disk override, archive path empty", "zip:,data/override.txt", Opens::File, "from the disk" },
        { "plain path", "data/override.txt", Opens::File, "from the disk" },
        { "name shorter than the prefix", "zip", Opens::File, "a plain file named zip" },
        { "missing plain path", "data/missing.txt", Opens::Nothing, "data/missing.txt: no such file" },
        { "no comma", "zip:data.pak", Opens::Nothing, "no ',' between the archive and the member" },
        { "prefix alone", "zip:", Opens::Nothing, "no ',' between the archive and the member" },
        { "empty member path", "zip:data.pak,", Opens::Nothing, "data.pak: no member " },
        { "missing member", "zip:data.pak,data/missing.txt", Opens::Nothing, "data.pak: no member data/missing.txt" },
        { "missing archive", "zip:missing.pak,data/stored.txt", Opens::Nothing, "missing.pak: no such file" },
        { "damaged archive", "zip:damaged.pak,data/stored.txt", Opens::Nothing, "damaged.pak: a damaged ZIP archive" },
        { "deflated data cut short", "zip:data.pak,data/cut.txt", Opens::Nothing, "data.pak: data/cut.txt is damaged" },
        { "stored data cut short", "zip:data.pak,data/cut-stored.txt", Opens::Nothing, DamagedEntry( "data/cut-stored.txt" ) },
        { "declared size above what inflates", "zip:data.pak,data/larger.txt", Opens::Nothing, "data.pak: data/larger.txt is damaged" },
        { "declared size of INT_MAX from 1 kB", "zip:data.pak,data/bomb.txt", Opens::Nothing, DamagedEntry( "data/bomb.txt" ) },
        { "compressed size beyond the archive", "zip:data.pak,data/bomb-compressed.txt", Opens::Nothing,
          DamagedEntry( "data/bomb-compressed.txt" ) },
        { "declared size above INT_MAX", "zip:data.pak,data/huge.txt", Opens::Nothing, DamagedEntry( "data/huge.txt" ) },
        { "declared size of 5 GB (zip64)", "zip:data.pak,data/huge64.txt", Opens::Nothing, DamagedEntry( "data/huge64.txt" ) },
        { "bzip2 method", "zip:data.pak,data/bzip2.txt", Opens::Nothing, OtherMethod( "data/bzip2.txt" ) },
        { "lzma method", "zip:data.pak,data/lzma.txt", Opens::Nothing, OtherMethod( "data/lzma.txt" ) },
        { "encrypted member", "zip:data.pak,data/encrypted.txt", Opens::Nothing, "data.pak: data/encrypted.txt is encrypted" },
        { "entry name of 256 characters", "zip:data.pak," + name256, Opens::Nothing, "data.pak: no member " + name256 + tooLong },
        { "entry name of 300 characters", "zip:data.pak," + name300, Opens::Nothing, "data.pak: no member " + name300 + tooLong },
        { "first 255 characters of a longer entry name", "zip:data.pak," + name300.substr( 0, 255 ), Opens::Nothing,
          "data.pak: no member " + name300.substr( 0, 255 ) },
    };
    for ( const OpenCase &c : cases ) {
        SCOPED_TRACE( c.what );
        const int filesBefore = OpenFileCount();
        SDL_RWops *stream = OpenResource( c.name.c_str() );
        if ( c.opens == Opens::Nothing ) {
            EXPECT_EQ( stream, nullptr );
            EXPECT_EQ( SDL_GetError(), c.content );
            EXPECT_EQ( OpenFileCount(), filesBefore );
            if ( stream != nullptr ) {
                SDL_RWclose( stream );
            }
            continue;
        }
        ASSERT_NE( stream, nullptr );
        if ( c.opens == Opens::Member ) {
            EXPECT_EQ( stream->close, CloseMemberStream );
            EXPECT_EQ( OpenFileCount(), filesBefore );
        }
        EXPECT_TRUE( ReadAll( stream ) == c.content );
        EXPECT_EQ( SDL_RWseek( stream, 0, RW_SEEK_END ), static_cast<int>( c.content.size() ) );
        EXPECT_EQ( SDL_RWseek( stream, 0, RW_SEEK_SET ), 0 );
        EXPECT_EQ( ReadAll( stream ).size(), c.content.size() );
        EXPECT_EQ( SDL_RWclose( stream ), 0 );
        EXPECT_EQ( OpenFileCount(), filesBefore );
    }
}

TEST_F( ResourceStreamTest, SizeClaimsAreNotTakenOnTrust ) {
    // 256 MiB, far above what refusing a member needs and far below the 2 to 3 GB that these
    // members claim.
    const long long allowedGrowthKb = 256 * 1024;
    for ( const char *name : { "zip:data.pak,data/bomb.txt", "zip:data.pak,data/bomb-compressed.txt",
                               "zip:data.pak,data/huge.txt" } ) {
        SCOPED_TRACE( name );
        // A peak does not fall again, so each pass takes its own starting value and measures only
        // further growth.
        const long long before = PeakMappedKb();
        // If both readings were 0, the difference would pass without having measured anything.
        ASSERT_GT( before, 0 );
        EXPECT_EQ( OpenResource( name ), nullptr );
        EXPECT_LT( PeakMappedKb() - before, allowedGrowthKb );
    }
}

// A name that does not fit the 4096-character path buffers opens nothing, not even what its first
// 4095 characters would name.
TEST_F( ResourceStreamTest, NamesBeyondThePathBuffersOpenNothing ) {
    // With the terminating null this fills 4096 characters exactly.
    const size_t longest = 4095;
    std::string path;
    // Directory names of 200 characters stay below the usual limit of 255 for one component.
    // Twenty rounds of 201 characters make 4020, leaving 75 for the file name. The loop stops
    // while at least one character remains, so that name is never empty.
    while ( longest - path.size() > 201 ) {
        path += std::string( 200, 'd' ) + "/";
    }
    path += std::string( longest - path.size(), 'f' );
    WriteDiskFile( path, "at the end of a long path" );
    ASSERT_EQ( path.size(), longest );

    SDL_RWops *plain = OpenResource( path.c_str() );
    ASSERT_NE( plain, nullptr );
    SDL_RWclose( plain );
    // One character more. Cut back to 4095 it would name the file just opened, so null shows that
    // the name was refused and not shortened.
    EXPECT_EQ( OpenResource( ( path + "x" ).c_str() ), nullptr );

    // "zip:" then "./////...data.pak,data/a": the member data/ab is missing, its cut data/a is not.
    const std::string member = "data.pak,data/a";
    // Repeated slashes count as one, so this still means ./data.pak. The member text has 15
    // characters, which makes 4095 - 1 - 15 = 4079 slashes. The "zip:" prefix is not part of the
    // 4095.
    const std::string fitting = "." + std::string( longest - 1 - member.size(), '/' ) + member;
    ASSERT_EQ( fitting.size(), longest );
    SDL_RWops *fits = OpenResource( ( "zip:" + fitting ).c_str() );
    ASSERT_NE( fits, nullptr );
    EXPECT_EQ( ReadAll( fits ), "member a" );
    SDL_RWclose( fits );
    EXPECT_EQ( OpenResource( ( "zip:" + fitting + "b" ).c_str() ), nullptr );
}

// Readers rely on SDL's memory-stream rules: whole objects counted, seeks clamped to the data.
TEST_F( ResourceStreamTest, MemberStreamSeeksAndReadsLikeAMemoryStream ) {
    SDL_RWops *stream = OpenResource( "zip:data.pak,data/stored.txt" );
    ASSERT_NE( stream, nullptr );
    char objects[4][100];
    // Asks for 400 bytes of a 300-byte member and gets three whole objects.
    EXPECT_EQ( SDL_RWread( stream, objects, 100, 4 ), 3 );
    EXPECT_EQ( SDL_RWtell( stream ), 300 );
    EXPECT_EQ( SDL_RWseek( stream, -10, RW_SEEK_CUR ), 290 );
    EXPECT_EQ( SDL_RWread( stream, objects, 4, 5 ), 2 );     // 10 bytes left: two whole objects
    // The two bytes that did not fill an object are consumed as well, so the position is the end
    // and not 298.
    EXPECT_EQ( SDL_RWtell( stream ), 300 );
    // A target of 350 is held at the end, and the next one, far below zero, at the start.
    EXPECT_EQ( SDL_RWseek( stream, 50, RW_SEEK_END ), 300 );
    EXPECT_EQ( SDL_RWseek( stream, -1000, RW_SEEK_CUR ), 0 );
    // 7 is none of the three seek origins, so the call fails and the position stays.
    EXPECT_EQ( SDL_RWseek( stream, 0, 7 ), -1 );
    // Member streams are read-only.
    EXPECT_EQ( SDL_RWwrite( stream, "x", 1, 1 ), -1 );
    // Still at position 0 after the two failed calls, so this reads the first five bytes.
    EXPECT_EQ( SDL_RWread( stream, objects, 1, 5 ), 5 );
    EXPECT_EQ( std::string( objects[0], 5 ), storedText.substr( 0, 5 ) );
    EXPECT_EQ( SDL_RWclose( stream ), 0 );
    // Closing null is accepted and reports success.
    EXPECT_EQ( CloseMemberStream( nullptr ), 0 );
}

// The archive is not held while a stream lives: the next open reads what is there now.
TEST_F( ResourceStreamTest, EachOpenReadsTheArchiveAfresh ) {
    SDL_RWops *first = OpenResource( "zip:data.pak,data/stored.txt" );
    ASSERT_NE( first, nullptr );
    // Replaces the archive while the first stream is still open.
    ASSERT_TRUE( WriteTestArchive( "data.pak", { StoredMember( "data/stored.txt", "rewritten" ) } ) );
    // The first stream still delivers the old text, because it holds the member's bytes itself and
    // does not go back to the archive.
    EXPECT_EQ( ReadAll( first ), storedText );
    SDL_RWclose( first );
    SDL_RWops *second = OpenResource( "zip:data.pak,data/stored.txt" );
    ASSERT_NE( second, nullptr );
    // The same name now gives the new content, so nothing from the earlier open was cached.
    EXPECT_EQ( ReadAll( second ), "rewritten" );
    SDL_RWclose( second );
}
