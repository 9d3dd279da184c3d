// The archive the build makes, and the generator's command line.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <unzip.h>

#include "DataFiles.h"

namespace {

const std::string datagen = DATAGEN_PATH;
const std::string font = CONSOLE_FONT_PATH;

// Each test gets a folder of its own, removed afterwards with whatever the generator wrote there.
class Generator : public testing::Test {
protected:
    void SetUp() override { folder = MakeTempDir( "datagen" ); }
    void TearDown() override { RemoveTree( folder ); }

    std::string folder;
};

}  // namespace

// Takes the names from unzip's own report, where a line such as "testing: data/zik.xm   OK" yields
// "data/zik.xm". Comparing whole sets catches a missing member and an extra one alike.
TEST( DataPak, UnzipTestsExactlyTheSevenMembers ) {
    const ProcessResult result = RunTool( UNZIP_PATH, { "-t", dataPakPath } );
    EXPECT_EQ( result.exitCode, 0 ) << result.out << result.err;
    EXPECT_NE( result.out.find( "No errors detected" ), std::string::npos ) << result.out;
    std::set<std::string> tested;
    const std::regex line( "testing: (\\S+) +OK" );
    for ( std::sregex_iterator it( result.out.begin(), result.out.end(), line ), end; it != end; ++it ) {
        tested.insert( ( *it )[1] );
    }
    EXPECT_EQ( tested, std::set<std::string>( memberNames.begin(), memberNames.end() ) ) << result.out;
}

// Deflated, not encrypted, one fixed date: what the demo's reader takes and a rebuild repeats.
TEST( DataPak, MembersAreDeflatedWithAFixedDate ) {
    unzFile archive = unzOpen( dataPakPath.c_str() );
    ASSERT_NE( archive, nullptr );
    unz_global_info global;
    ASSERT_EQ( unzGetGlobalInfo( archive, &global ), UNZ_OK );
    EXPECT_EQ( global.number_entry, memberNames.size() );
    int index = 0;
    // The loop ends when minizip reports no further file; index follows along to check the packing
    // order too.
    for ( int status = unzGoToFirstFile( archive ); status == UNZ_OK; status = unzGoToNextFile( archive ), index++ ) {
        char name[256];
        unz_file_info info;
        ASSERT_EQ( unzGetCurrentFileInfo( archive, &info, name, sizeof( name ), nullptr, 0, nullptr, 0 ), UNZ_OK );
        SCOPED_TRACE( name );
        // The count above is only expected, not asserted, so this stops an archive with extra
        // members before memberNames is read past its end.
        ASSERT_LT( index, static_cast<int>( memberNames.size() ) );
        EXPECT_EQ( name, memberNames[index] );
        EXPECT_EQ( info.compression_method, static_cast<uLong>( Z_DEFLATED ) );
        EXPECT_EQ( info.flag & 1u, 0u );                       // not encrypted
        // Each member has to shrink, so one that deflate cannot make smaller fails here.
        EXPECT_LT( info.compressed_size, info.uncompressed_size );
        EXPECT_EQ( info.tmu_date.tm_year, 2024u );
        // minizip counts months from 0, so this is January.
        EXPECT_EQ( info.tmu_date.tm_mon, 0u );
        EXPECT_EQ( info.tmu_date.tm_mday, 1u );
        // The three parts are unsigned, so their sum is 0 only at midnight exactly.
        EXPECT_EQ( info.tmu_date.tm_hour + info.tmu_date.tm_min + info.tmu_date.tm_sec, 0u );
    }
    unzClose( archive );
}

// The second run also asks for --members, so equal archives show that this option leaves the
// archive itself unchanged.
TEST_F( Generator, TwoRunsWriteTheSameBytesAsTheBuild ) {
    const std::string first = folder + "/first.pak";
    const std::string second = folder + "/second.pak";
    ASSERT_EQ( RunTool( datagen, { "--font", font, "--pak", first } ).exitCode, 0 );
    ASSERT_EQ( RunTool( datagen, { "--font", font, "--pak", second, "--members", folder } ).exitCode, 0 );
    const std::string bytes = ReadFile( first );
    EXPECT_FALSE( bytes.empty() );
    // A plain == inside EXPECT_TRUE keeps the archives' raw bytes out of a failure message.
    EXPECT_TRUE( bytes == ReadFile( second ) );
    EXPECT_TRUE( bytes == ReadFile( dataPakPath ) );
    // --members writes the same members as plain files.
    for ( const std::string &name : memberNames ) {
        // Member names carry their own folder, as in data/zik.xm, so the plain files lie in
        // folders below this one.
        EXPECT_TRUE( ReadFile( folder + "/" + name ) == ReadMember( first, name ) ) << name;
    }
    // A finished run leaves no file with the .partial suffix beside the archive.
    EXPECT_FALSE( FileExists( first + ".partial" ) );
}

TEST_F( Generator, RefusesWhatItCannotUse ) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        const char *message;
    };
    const std::string pak = folder + "/data.pak";
    const Case cases[] = {
        { {}, 2, "usage:" },
        { { "--pak", pak }, 2, "usage:" },
        { { "--font" }, 2, "usage:" },
        { { "--font", font, "--pak", pak, "--colour", "red" }, 2, "usage:" },
        { { "--font", folder + "/missing.psf.gz", "--pak", pak }, 1, "cannot read" },
        { { "--font", DATAGEN_PATH, "--pak", pak }, 1, "not a PSF console font" },
        { { "--font", "/usr/share/consolefonts/Lat15-Terminus16.psf.gz", "--pak", pak }, 1, "the font picture needs 8x14" },
        { { "--font", font, "--pak", folder + "/no/such/folder/data.pak" }, 1, "cannot create" },
        { { "--font", font, "--pak", pak, "--sound-font", folder + "/missing.sf2" }, 1, "fluid-soundfont-gm" },
        { { "--font", font, "--pak", pak, "--sound-font", font }, 1, "fluid-soundfont-gm" },
    };
    for ( const Case &c : cases ) {
        SCOPED_TRACE( testing::PrintToString( c.arguments ) );
        const ProcessResult result = RunTool( datagen, c.arguments );
        EXPECT_EQ( result.exitCode, c.exitCode );
        EXPECT_NE( result.err.find( c.message ), std::string::npos ) << result.err;
        EXPECT_FALSE( FileExists( pak ) );
    }
}
