// The memory tracker: its text helpers and fills in this program (whose operators are the
// standard ones), the registry through the probe program, whose operators are the tracker's.
// The default owner's texts are written "?\?(" so that the compiler sees no trigraph.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "diag/MemoryTracker.h"
#include "support/Process.h"

namespace {

// A unit over a buffer of this program's own, laid out as the tracker lays out its blocks.
struct FakeUnit {
    // The guards lie on both sides of the area, as in a real block, with four spare bytes behind
    // them. The unit's addresses point into this object's own vector, so a FakeUnit is used where
    // it was made and not copied.
    explicit FakeUnit( uint32_t reportedSize ) : bytes( 2 * guardBytes + reportedSize + 4, 0 ) {
        unit.actualSize = 2 * guardBytes + reportedSize;
        unit.reportedSize = reportedSize;
        unit.actualAddress = bytes.data();
        unit.reportedAddress = bytes.data() + guardBytes;
    }
    uint8_t *Area() { return bytes.data() + guardBytes; }

    std::vector<uint8_t> bytes;
    AllocationUnit unit = {};
};

}  // namespace

TEST( MemoryTracker, DescribeSizeKeepsOneWidthAcrossItsThreeForms ) {
    // The limits belong to the smaller form: 1024 is still in bytes and 1048576 still in K, and
    // one more byte changes the form. The width is 21 characters while the grouped number fits
    // into ten; 4,294,967,295 takes 13, which makes its text 24 long.
    const struct {
        uint32_t size;
        const char *text;
    } cases[] = {
        { 0, "         0 bytes     " },
        { 1024, "     1,024 bytes     " },
        { 1025, "     1,025 (   1.00K)" },
        { 1048576, " 1,048,576 (1024.00K)" },
        { 1048577, " 1,048,577 (   1.00M)" },
        { 4294967295u, "4,294,967,295 (4096.00M)" },
    };
    for ( const auto &c : cases ) {
        EXPECT_STREQ( DescribeSize( c.size ), c.text ) << c.size;
    }
}

TEST( MemoryTracker, GroupDigitsPutsCommasBetweenGroupsOfThree ) {
    const struct {
        uint32_t value;
        const char *text;
    } cases[] = {
        { 0, "0" }, { 999, "999" }, { 1000, "1,000" }, { 999999, "999,999" }, { 1000000, "1,000,000" },
        { 1048576, "1,048,576" }, { 4294967295u, "4,294,967,295" },
    };
    for ( const auto &c : cases ) {
        EXPECT_STREQ( GroupDigits( c.value ), c.text ) << c.value;
    }
}

TEST( MemoryTracker, FileNameOnlyLooksForTheLastBackslashFirst ) {
    const struct {
        const char *path;
        size_t nameAt;
    } cases[] = {
        { "dir/sub/name.ext", 8 },
        { "dir\\sub/name.ext", 4 },     // a backslash wins over a later slash
        { "C:\\src\\diag\\Tracker.cpp", 12 },
        { "name.ext", 0 },
        { "dir/", 4 },
        { "", 0 },
    };
    for ( const auto &c : cases ) {
        // Pointers are compared, not texts: the result has to point into the path that was passed
        // in. For "dir/" that is the terminator at index 4, an empty name.
        EXPECT_EQ( FileNameOnly( c.path ), c.path + c.nameAt ) << c.path;
    }
}

TEST( MemoryTracker, DescribeOwnerStripsDirectoriesAndPadsTheLine ) {
    const std::string file39( 39, 'f' );
    const std::string function39( 39, 'g' );
    // The line number is padded with zeros to five places, the minus sign taking one of them, so
    // -3 becomes -0003. A longer number is printed in full: 1234567 keeps its seven digits.
    const struct {
        const char *file;
        int32_t line;
        const char *function;
        std::string text;
    } cases[] = {
        { "??", 0, "??", "?\?(00000)::??" },
        { "src/demo/Entry.cpp", 42, "SDL_main", "Entry.cpp(00042)::SDL_main" },
        { "src\\fx\\Zoom.cpp", 1234567, "Draw", "Zoom.cpp(1234567)::Draw" },
        { "a.cpp", -3, "f", "a.cpp(-0003)::f" },
        // 39 + 10 + 2 + 39 characters: cut to the 89 that the buffer holds.
        { file39.c_str(), 12345678, function39.c_str(), ( file39 + "(12345678)::" + function39 ).substr( 0, 89 ) },
    };
    for ( const auto &c : cases ) {
        EXPECT_EQ( DescribeOwner( c.file, c.line, c.function ), c.text );
    }
}

TEST( MemoryTracker, CountUntouchedBytesLooksAtWholeWordsPastTheEnd ) {
    // A 5-byte area spans two words; the second one reaches three bytes past the area.
    const struct {
        bool firstWord;
        bool secondWord;
        uint32_t untouched;
    } cases[] = {
        { false, false, 0 }, { true, false, 4 }, { false, true, 4 }, { true, true, 8 },
    };
    // The count goes up in words of 4 bytes, so it can exceed the area: two untouched words give 8
    // for an area of 5 bytes.
    for ( const auto &c : cases ) {
        FakeUnit fake( 5 );
        const uint32_t other = 0x12345678;
        memcpy( fake.Area(), c.firstWord ? &untouchedPattern : &other, 4 );
        memcpy( fake.Area() + 4, c.secondWord ? &untouchedPattern : &other, 4 );
        EXPECT_EQ( CountUntouchedBytes( &fake.unit ), c.untouched ) << c.firstWord << c.secondWord;
    }
    // The pattern lies right where the area would begin, but with a size of 0 no word belongs to
    // it and nothing may be counted.
    FakeUnit empty( 0 );
    memcpy( empty.Area(), &untouchedPattern, 4 );
    EXPECT_EQ( CountUntouchedBytes( &empty.unit ), 0u );
}

TEST( MemoryTracker, FillUnitWritesWordsThenALittleEndianTailAndBothGuards ) {
    // The tracker is shared by the whole program, so the setting is put back at the end. With
    // random fill on, the pattern passed below would not be the one written.
    const bool randomFill = memoryTracker.randomFill;
    memoryTracker.randomFill = false;
    // The pattern 0x11223344 lies in memory as 44 33 22 11 and starts afresh at the offset, not at
    // a word boundary of the area. From offset 0, seven bytes take one word and a tail of three;
    // from 5, just the tail 44 33; from 7, nothing. The bytes before the offset keep their zeros.
    const struct {
        uint32_t fromOffset;
        std::vector<uint8_t> area;
    } cases[] = {
        { 0, { 0x44, 0x33, 0x22, 0x11, 0x44, 0x33, 0x22 } },
        { 3, { 0, 0, 0, 0x44, 0x33, 0x22, 0x11 } },
        { 5, { 0, 0, 0, 0, 0, 0x44, 0x33 } },
        { 7, { 0, 0, 0, 0, 0, 0, 0 } },
    };
    for ( const auto &c : cases ) {
        FakeUnit fake( 7 );
        FillUnit( &fake.unit, 0x11223344, c.fromOffset );
        EXPECT_EQ( std::vector<uint8_t>( fake.Area(), fake.Area() + 7 ), c.area ) << c.fromOffset;
        EXPECT_TRUE( CheckGuards( &fake.unit ) );
    }
    memoryTracker.randomFill = randomFill;
}

TEST( MemoryTracker, RandomFillBuildsItsPatternFromFourRandBytesInOrder ) {
    // Needs random fill to be on, the setting that the test before puts back. The same seed is set
    // again before the fill, so both draw the same four numbers.
    srand( 7 );
    uint8_t bytes[4];
    for ( uint8_t &byte : bytes ) {
        byte = static_cast<uint8_t>( rand() );
    }
    // The second call's byte is the most significant, then the first, third and fourth.
    const uint8_t expected[4] = { bytes[3], bytes[2], bytes[0], bytes[1] };
    srand( 7 );
    FakeUnit fake( 4 );
    // The pattern argument must have no effect here. With r1 to r4 for the bytes drawn, the word
    // is r2 r1 r3 r4 from the top, which a little-endian machine stores as r4 r3 r1 r2.
    FillUnit( &fake.unit, untouchedPattern, 0 );
    EXPECT_EQ( memcmp( fake.Area(), expected, 4 ), 0 );
}

namespace {

const std::string probePath = TRACKER_PROBE;
const std::string rule =
    " ------------------------------------------------------------------------------------------------------------- ";
// The title line with every digit of the date and the time written as 9.
const std::string titleShape =
    "|                                Memory leak report for:  99/99/9999 99:99:99                                  |";
const std::string heading1 =
    "       Addr           Size           Addr           Size                        BreakOn BreakOn              ";
const std::string heading2 =
    "     Reported       Reported        Actual         Actual     Unused    Method  Dealloc Realloc Allocated by ";
// The runs of dashes mark the columns, and the blanks between them are where the headings and rows
// must be blank too.
const std::string tableRule =
    "------------------ ---------- ------------------ ---------- ---------- -------- ------- ------- "
    "--------------------------------------------------- ";
const std::string neverAllocated = "Request to deallocate RAM that was never allocated";

// A file's lines; every line of the tracker's files ends in CR LF.
std::vector<std::string> Lines( const std::string &text ) {
    // A text "a\r\n\r\n" gives "a" and an empty line. What follows the last CR LF is left out of
    // the result and fails the check below, as does a single CR or LF within a line.
    std::vector<std::string> lines;
    size_t start = 0;
    for ( size_t end; ( end = text.find( "\r\n", start ) ) != std::string::npos; start = end + 2 ) {
        lines.push_back( text.substr( start, end - start ) );
    }
    EXPECT_EQ( start, text.size() ) << "text after the last CR LF";
    for ( const std::string &line : lines ) {
        EXPECT_EQ( line.find_first_of( "\r\n" ), std::string::npos ) << line;
    }
    return lines;
}

std::string Hex( uint64_t value ) {
    char text[20];
    snprintf( text, sizeof( text ), "%016llX", static_cast<unsigned long long>( value ) );
    return text;
}

uint64_t Address( const std::string &hex ) {
    return strtoull( hex.c_str(), nullptr, 16 );
}

// The release line of the default owner.
std::string ReleaseLine( const char *method, const std::string &address ) {
    // The owner is filled up to 40 characters and the method set to the right in 8, which
    // "delete[]" fills exactly.
    char text[100];
    snprintf( text, sizeof( text ), "%-40s %8s(  %s)", "?\?(00000)::??", method, address.c_str() );
    return text;
}

// The six lines of a unit description for the default owner, prefix two blanks.
std::vector<std::string> UnitDescription( uint64_t reported, const char *reportedSize, const char *actualSize,
                                          const char *type ) {
    // This text gives the owner's line number without padding, (0), where a release line has
    // (00000).
    return {
        "  Address (reported):   " + Hex( reported ),
        "  Address (actual)  :   " + Hex( reported - guardBytes ),
        std::string( "  Size (reported)   : " ) + reportedSize,
        std::string( "  Size (actual)     : " ) + actualSize,
        "  Owner             : ?\?(0)::??",
        std::string( "  Allocation type   : " ) + type,
    };
}

// Runs one scenario of the probe as a process of its own and takes in what it printed and the two
// log files. The report is read after the process has ended, so it includes what was written
// during its exit. Each test gets a new folder, which is also the probe's working directory.
class TrackerProbe : public testing::Test {
protected:
    void SetUp() override { folder = MakeTempDir( "tracker" ); }
    void TearDown() override { RemoveTree( folder ); }

    // Runs a scenario in the folder, over a memory.log left from an earlier run.
    void Run( const char *scenario ) {
        // The old line must not turn up in any result, so each scenario also shows that an earlier
        // log is discarded.
        WriteStaleLog();
        ProcessOptions options;
        options.workingDirectory = folder;
        options.timeoutMs = 30000;
        const ProcessResult result = RunProcess( { probePath, scenario }, options );
        // On failure this leaves Run() but not the test that called it.
        ASSERT_EQ( result.exitCode, 0 ) << result.err;
        values.clear();
        size_t start = 0;
        for ( size_t end; ( end = result.out.find( '\n', start ) ) != std::string::npos; start = end + 1 ) {
            const std::string line = result.out.substr( start, end - start );
            // The line is split at its first equals sign, and lines without one are passed over.
            const size_t equals = line.find( '=' );
            if ( equals != std::string::npos ) {
                values[line.substr( 0, equals )] = line.substr( equals + 1 );
            }
        }
        // A log that exists but is empty gives the same empty list, so tests that need it absent
        // ask FileExists() as well.
        memoryLog = FileExists( folder + "/memory.log" ) ? Lines( ReadFile( folder + "/memory.log" ) )
                                                         : std::vector<std::string>();
        report = Lines( ReadFile( folder + "/memleaks.log" ) );
    }

    void WriteStaleLog() {
        FILE *file = fopen( ( folder + "/memory.log" ).c_str(), "wb" );
        ASSERT_NE( file, nullptr );
        fputs( "from an earlier run\r\n", file );
        fclose( file );
    }

    void ExpectEmptyReport() {
        ASSERT_EQ( report.size(), 7u );
        EXPECT_EQ( report[0], rule );
        std::string shape = report[1];
        // Turning the digits into 9 checks the form of date and time without depending on the
        // clock.
        for ( char &character : shape ) {
            character = isdigit( static_cast<unsigned char>( character ) ) ? '9' : character;
        }
        EXPECT_EQ( shape, titleShape );
        EXPECT_EQ( report[2], rule );
        EXPECT_EQ( report[3], "" );
        EXPECT_EQ( report[4], "" );
        EXPECT_EQ( report[5], "No memory leaks" );
        EXPECT_EQ( report[6], "" );
    }

    std::string folder;
    std::map<std::string, std::string> values;     // the probe's "name=value" lines
    std::vector<std::string> memoryLog;             // empty when the file is absent
    std::vector<std::string> report;
};

}  // namespace

TEST_F( TrackerProbe, WithoutAllocationsTheLogIsGoneAndTheReportHasSevenLines ) {
    Run( "none" );
    EXPECT_FALSE( FileExists( folder + "/memory.log" ) );
    ExpectEmptyReport();
}

TEST_F( TrackerProbe, CountLineSaysLeakForOneAndLeaksForTwo ) {
    const struct {
        const char *scenario;
        const char *countLine;
        size_t rows;
    } cases[] = {
        { "leak-one", "1 memory leak found:", 1 },
        { "leak-two", "2 memory leaks found:", 2 },
    };
    for ( const auto &c : cases ) {
        Run( c.scenario );
        // The ten fixed lines are the three of the title, two blank ones, the count, another
        // blank, two headings and the table's rule; then comes one row per leak.
        ASSERT_EQ( report.size(), 10 + c.rows ) << c.scenario;
        EXPECT_EQ( report[5], c.countLine );
        EXPECT_EQ( report[6], "" );
        EXPECT_EQ( report[7], heading1 );
        EXPECT_EQ( report[8], heading2 );
        EXPECT_EQ( report[9], tableRule );
        EXPECT_FALSE( FileExists( folder + "/memory.log" ) ) << c.scenario;
    }
}

TEST_F( TrackerProbe, LeakedArrayRowShowsSizesMethodAndUntouchedBytesInTheColumns ) {
    Run( "leak-one" );
    ASSERT_EQ( report.size(), 11u );
    const uint64_t numbers = Address( values["numbers"] );
    // One of the three ints was written: two words still hold the untouched pattern.
    const std::string row = "  " + values["numbers"] + " 0x0000000C   " + Hex( numbers - guardBytes ) +
                            " 0x0000200C 0x00000008 new[]       N       N    ?\?(00000)::??";
    EXPECT_EQ( report[10], row );
    // Every blank between two runs of the table's rule is blank in the headings and the row.
    for ( const std::string &line : { heading1, heading2, row } ) {
        for ( size_t column = 0; column < line.size() && column < tableRule.size(); column++ ) {
            EXPECT_TRUE( tableRule[column] == '-' || line[column] == ' ' ) << column << ": " << line;
        }
    }
}

TEST_F( TrackerProbe, DoubleDeleteIsRefusedWithTwoLogLinesAndNothingFreed ) {
    Run( "double-delete" );
    const std::string number = values["number"];
    // The release line is written before the address is looked up, so the refused delete leaves
    // one as well, followed by the refusal.
    const std::vector<std::string> expected = {
        ReleaseLine( "delete", number ),
        ReleaseLine( "delete", number ),
        neverAllocated,
    };
    EXPECT_EQ( memoryLog, expected );
    // The last two figures are the reported and the actual size of the block that is kept, 12 +
    // 8192 = 8204. The refused delete must change none of the three.
    EXPECT_EQ( values["before"], "1,12,8204" );
    EXPECT_EQ( values["after"], values["before"] );
    ASSERT_EQ( report.size(), 11u );
    EXPECT_EQ( report[5], "1 memory leak found:" );
    EXPECT_EQ( report[10].substr( 0, 18 ), "  " + values["kept"] );
}

TEST_F( TrackerProbe, OverrunIsLoggedForEveryDamagedWordAndCountedOnce ) {
    Run( "overrun" );
    const uint64_t text = Address( values["text"] );
    // One release line, three damaged words with seven lines each and a closing line: 1 + 3 x 7 +
    // 1 = 23. It is the release of another block that brings the damage to light.
    ASSERT_EQ( memoryLog.size(), 23u );
    EXPECT_EQ( memoryLog[0], ReleaseLine( "delete", values["trigger"] ) );
    const std::vector<std::string> description =
        UnitDescription( text, "0x00000008 (         8 bytes     )", "0x00002008 (     8,200 (   8.01K))", "new[]" );
    for ( int word = 0; word < 3; word++ ) {
        const size_t first = 1 + 7 * word;
        EXPECT_EQ( memoryLog[first], "A memory allocation unit was corrupt because of an overrun:" );
        EXPECT_EQ( std::vector<std::string>( memoryLog.begin() + first + 1, memoryLog.begin() + first + 7 ), description );
    }
    EXPECT_EQ( memoryLog[22], "While validting all allocation units, 1 allocation unit(s) were found to have problems" );
    EXPECT_EQ( report[5], "1 memory leak found:" );
}

TEST_F( TrackerProbe, AlignedNothrowAndThrowingFormsKeepTheirPromises ) {
    Run( "forms" );
    EXPECT_EQ( values["misalignment"], "0" );
    EXPECT_EQ( values["nothrow"], "null" );
    EXPECT_EQ( values["throwing"], "bad_alloc" );
    // The two failed requests leave no line in the log; the one release is that of the aligned
    // block.
    const std::vector<std::string> expected = { ReleaseLine( "delete", values["wide"] ) };
    EXPECT_EQ( memoryLog, expected );
    ExpectEmptyReport();
}

TEST_F( TrackerProbe, ThreadsAllocatingAtOnceKeepTheRegistrySound ) {
    Run( "threads" );
    EXPECT_EQ( values["after"], "0,0,0" );
    // Each release appends its line and nothing else: no damage, no corrupt registry.
    size_t releases = 0;
    for ( const std::string &line : memoryLog ) {
        // Searching backwards from position 0 can match only at the start of the line, so this
        // counts the lines that begin with the default owner.
        releases += line.rfind( "?\?(00000)::??", 0 ) == 0 ? 1 : 0;
    }
    EXPECT_EQ( releases, memoryLog.size() );
    // At least 4 x 50 x 2 = 400 releases are expected; more are allowed.
    EXPECT_GE( releases, 4u * 50 * 2 );
    ExpectEmptyReport();
}

// The block is still there when the report is first written. Its release has to replace that
// report, so that the file left at the end says there are no leaks.
TEST_F( TrackerProbe, ReleaseAfterTheExitStepRewritesTheReport ) {
    Run( "release-at-exit" );
    const std::vector<std::string> expected = { ReleaseLine( "delete[]", values["block"] ) };
    EXPECT_EQ( memoryLog, expected );
    ExpectEmptyReport();
}
