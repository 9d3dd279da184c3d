// The demo executable against everything that can be wrong with its data, its display, its audio
// device and its keyboard. One table: each row prepares a working folder and an environment, runs
// the demo as a user would, and states what the user must see. On every row the demo ends by
// itself or on SIGTERM with status 0, never by a crash or a hang, prints the exit line only when
// it ran, and leaves no file behind but the memory tracker's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>

#include "demo/DataMembers.h"
#include "res/ResourceStream.h"
#include "support/DemoDataFixture.h"
#include "support/ModuleFixture.h"
#include "support/Process.h"

namespace {

const std::string demoPath = std::string( ORBIVOLTA_BINARY_DIR ) + "/orbivolta";
const std::string realPak = std::string( ORBIVOLTA_BINARY_DIR ) + "/data.pak";

#if defined( __SANITIZE_ADDRESS__ ) || defined( __SANITIZE_THREAD__ )
// The sanitizers map terabytes of shadow memory and double what is resident.
const bool sanitized = true;
#else
const bool sanitized = false;
#endif
const long long addressSpaceLimit = 1ll << 30;     // bytes; the demo needs less than a fifth
const long peakRssLimitKb = 128 * 1024;             // the real data runs in about 40 MB
const int runMs = 1500;                             // before SIGTERM, for rows where the demo runs

const std::string moduleName = dataMember::music;
// The members in the order the demo loads them: the module first, then the pictures.
const auto &loadOrder = dataMembers;
const std::string yoqRefused = "Cannot use picture 'zip:data.pak,data/yoq.bmp': it must be 256x256 pixels "
                               "at 32 bits per pixel, rows 1024 bytes apart";
// Files the demo writes by design: the memory tracker's log and leak report.
const std::set<std::string> designedFiles = { "memory.log", "memleaks.log" };

std::string ModuleRefused( const std::string &reason ) {
    return "Cannot Load Module: 'zip:data.pak,data/zik.xm' (" + reason + ")";
}

// The archive itself refused, each cause in its own words: a viewer tells a missing data.pak
// from a damaged one.
const std::string noDataPak = ModuleRefused( "data.pak: no such file" );
const std::string damagedPak = ModuleRefused( "data.pak: a damaged ZIP archive" );

std::string BitmapRefused( const std::string &member ) {
    return "Cannot Load Bitmap: 'zip:data.pak," + member + "'";
}

enum class Expect {
    Message,        // stops at start-up: stderr is exactly the message, nothing on stdout
    Runs,           // runs until SIGTERM: the exit line on stdout, stderr exactly as given
    KnownOutcome,   // damaged at random: one of the messages above, or it runs
};

enum class Display {
    Headless,       // SDL's dummy video driver
    None,           // the X11 driver with no server to talk to
    EscapeHeld,     // a private Xvfb server, Escape pressed as the window appears and held
};

struct FaultCase {
    std::string name;
    std::function<bool( const std::string &folder )> prepare;   // false when the data cannot be made
    Expect expect;
    std::string err;
    std::vector<std::string> environment;                       // on top of the dummy drivers
    Display display = Display::Headless;
};

bool WriteFile( const std::string &path, const std::string &bytes ) {
    std::ofstream out( path, std::ios::binary | std::ios::trunc );
    out << bytes;
    return out.good();
}

// The demo's members with one of them replaced (deflated) or changed.
std::vector<TestMember> MembersWith( const std::string &name, const std::function<void( TestMember & )> &change ) {
    std::vector<TestMember> members = DemoDataMembers();
    for ( TestMember &member : members ) {
        if ( member.name == name ) {
            change( member );
        }
    }
    return members;
}

std::function<bool( const std::string & )> Pak( const std::vector<TestMember> &members ) {
    return [members]( const std::string &folder ) { return WriteTestArchive( folder + "/data.pak", members ); };
}

std::function<bool( const std::string & )> Replaced( const std::string &name, const std::string &content ) {
    return Pak( MembersWith( name, [content]( TestMember &member ) { member.content = content; } ) );
}

// The real data.pak of the build, changed by the given step.
std::function<bool( const std::string & )> RealPak( const std::function<void( std::string & )> &change ) {
    return [change]( const std::string &folder ) {
        std::string bytes = ReadFile( realPak );
        if ( bytes.empty() ) {
            return false;
        }
        change( bytes );
        return WriteFile( folder + "/data.pak", bytes );
    };
}

// count single bits flipped at places drawn from the seed (mt19937's sequence is fixed by the
// standard, so every run damages the same bytes).
std::function<void( std::string & )> Flipped( unsigned seed, int count ) {
    return [seed, count]( std::string &bytes ) {
        std::mt19937 random( seed );
        for ( int i = 0; i < count; i++ ) {
            const size_t at = random() % bytes.size();
            bytes[at] = static_cast<char>( bytes[at] ^ ( 1 << ( random() % 8 ) ) );
        }
    };
}

std::function<void( std::string & )> CutTo( double fraction, long less = 0 ) {
    return [fraction, less]( std::string &bytes ) {
        bytes.resize( static_cast<size_t>( static_cast<double>( bytes.size() ) * fraction ) - static_cast<size_t>( less ) );
    };
}

// A member of the real data.pak, read through the demo's own resource layer.
std::string RealMember( const std::string &member ) {
    std::string content;
    if ( SDL_RWops *stream = OpenResource( ( "zip:" + realPak + "," + member ).c_str() ) ) {
        char chunk[65536];
        for ( int got; ( got = SDL_RWread( stream, chunk, 1, sizeof( chunk ) ) ) > 0; ) {
            content.append( chunk, static_cast<size_t>( got ) );
        }
        SDL_RWclose( stream );
    }
    return content;
}

Rgb Black( int, int ) {
    return {};
}

FaultCase Stops( const std::string &name, std::function<bool( const std::string & )> prepare, const std::string &message ) {
    return { name, std::move( prepare ), Expect::Message, message, {} };
}

FaultCase Runs( const std::string &name, std::function<bool( const std::string & )> prepare, const std::string &err = "",
                std::vector<std::string> environment = {} ) {
    return { name, std::move( prepare ), Expect::Runs, err, std::move( environment ) };
}

std::vector<FaultCase> FaultCases() {
    std::vector<FaultCase> cases;
    cases.push_back( Runs( "RealData", RealPak( []( std::string & ) {} ) ) );
    cases.push_back( Stops( "NoDataPak", []( const std::string & ) { return true; }, noDataPak ) );
    cases.push_back( Stops( "DataPakNotAZip", []( const std::string &folder ) {
        return WriteFile( folder + "/data.pak", SampleText( 5000 ) );
    }, ModuleRefused( "data.pak: not a ZIP archive" ) ) );
    cases.push_back( Stops( "DataPakEmpty", RealPak( CutTo( 0 ) ), ModuleRefused( "data.pak: an empty file" ) ) );
    cases.push_back( Stops( "TruncatedTo22Bytes", RealPak( []( std::string &bytes ) { bytes.resize( 22 ); } ), damagedPak ) );
    cases.push_back( Stops( "TruncatedToATenth", RealPak( CutTo( 0.1 ) ), damagedPak ) );
    cases.push_back( Stops( "TruncatedToHalf", RealPak( CutTo( 0.5 ) ), damagedPak ) );
    cases.push_back( Stops( "TruncatedInTheDirectory", RealPak( CutTo( 1.0, 100 ) ), damagedPak ) );
    // Only the directory's last field, the length of the archive's comment, is cut: minizip
    // still reads the archive, and every member is whole.
    cases.push_back( Runs( "TruncatedByOneByte", RealPak( CutTo( 1.0, 1 ) ) ) );
    for ( unsigned seed = 1; seed <= 8; seed++ ) {
        const int flips = seed <= 5 ? 1 : 16;
        cases.push_back( { "Flipped" + std::to_string( flips ) + "Seed" + std::to_string( seed ),
                           RealPak( Flipped( seed, flips ) ), Expect::KnownOutcome, "", {} } );
    }
    // Each member missing together with every member loaded after it: the first one missing in
    // the load order is the one named.
    for ( size_t missing = 0; missing < std::size( loadOrder ); missing++ ) {
        std::vector<TestMember> members;
        for ( const TestMember &member : DemoDataMembers() ) {
            const auto first = std::begin( loadOrder ) + static_cast<long>( missing );
            if ( std::find( first, std::end( loadOrder ), member.name ) == std::end( loadOrder ) ) {
                members.push_back( member );
            }
        }
        const std::string member = loadOrder[missing];
        std::string stem = member.substr( member.find( '/' ) + 1 );
        stem = static_cast<char>( std::toupper( stem[0] ) ) + stem.substr( 1, stem.find( '.' ) - 1 );
        const std::string name = "Missing" + stem + "AndAllAfterIt";
        cases.push_back( Stops( name, Pak( members ), missing == 0 ? ModuleRefused( "data.pak: a ZIP archive without members" )
                                                                  : BitmapRefused( member ) ) );
    }
    cases.push_back( Stops( "MissingYoqAlone", Pak( DemoDataMembers( "data/yoq.bmp" ) ), BitmapRefused( "data/yoq.bmp" ) ) );
    cases.push_back( Stops( "PictureThatIsText", Replaced( "data/small.bmp", SampleText( 3000 ) ), BitmapRefused( "data/small.bmp" ) ) );
    cases.push_back( Stops( "PictureEmpty", Replaced( "data/marble.bmp", "" ), BitmapRefused( "data/marble.bmp" ) ) );
    // Headers that claim far more pixels than the member holds. SDL makes the whole surface before
    // it reads a pixel; the demo runs under a limit of address space and a limit of resident memory.
    const std::string tail( 64, '\0' );
    cases.push_back( Stops( "BmpOf30000x30000In118Bytes", Replaced( "data/font.bmp", ClaimedBMP( { 30000, 30000, 24, 0, tail } ) ),
                            BitmapRefused( "data/font.bmp" ) ) );
    cases.push_back( Stops( "BmpOf8000x8000In118Bytes", Replaced( "data/vorlant.bmp", ClaimedBMP( { 8000, 8000, 32, 0, tail } ) ),
                            BitmapRefused( "data/vorlant.bmp" ) ) );
    cases.push_back( Stops( "BmpOf8000x8000FromTheTop", Replaced( "data/small.bmp", ClaimedBMP( { 8000, -8000, 24, 0, tail } ) ),
                            BitmapRefused( "data/small.bmp" ) ) );
    cases.push_back( Stops( "Rle8BmpOf8000x8000EndingAtOnce",
                            Replaced( "data/marble.bmp", ClaimedBMP( { 8000, 8000, 8, 1, std::string( "\0\1", 2 ) } ) ),
                            BitmapRefused( "data/marble.bmp" ) ) );
    cases.push_back( Stops( "TgaOf8000x8000In82Bytes", Replaced( "data/tuto.bmp", ClaimedTGA( { 8000, 8000, 32, 2, tail } ) ),
                            BitmapRefused( "data/tuto.bmp" ) ) );
    cases.push_back( Stops( "RleTgaOf65535x65535", Replaced( "data/yoq.bmp", ClaimedTGA( { 65535, 65535, 32, 10, tail } ) ),
                            BitmapRefused( "data/yoq.bmp" ) ) );
    cases.push_back( Stops( "YoqOfTheWrongSize", Replaced( "data/yoq.bmp", EncodeBMP( MakePicture( 128, 128, Black ) ) ), yoqRefused ) );
    cases.push_back( Stops( "ModuleCutShort", Replaced( moduleName, MakeModule( ModuleShape() ).substr( 0, 400 ) ),
                            ModuleRefused( "Failure loading module pattern" ) ) );
    const std::string realModule = RealMember( moduleName );
    // Cut well inside a sample's data: some cuts that fall a few hundred bytes before the end of
    // one the library still loads (this module's half did), and then plays what it has.
    cases.push_back( Stops( "RealModuleCutAtTwoFifths", Replaced( moduleName, realModule.substr( 0, realModule.size() * 2 / 5 ) ),
                            ModuleRefused( "Module sample format not recognized" ) ) );
    cases.push_back( Stops( "NotAModule", Replaced( moduleName, SampleText( 4000 ) ), ModuleRefused( "Module format not recognized" ) ) );
    // Sizes in the directory that no member of this archive could hold: refused before a buffer
    // of that size is asked for, so the member reads as missing.
    cases.push_back( Stops( "ModuleDeclaring2GB", Pak( MembersWith( moduleName, []( TestMember &member ) {
        member.declaredSize = 0x7FFFFFFF;
    } ) ), ModuleRefused( "data.pak: data/zik.xm has a damaged directory entry" ) ) );
    cases.push_back( Stops( "PictureDeclaring5GBInZip64", Pak( MembersWith( "data/font.bmp", []( TestMember &member ) {
        member.declaredSize = 5ll << 30;
    } ) ), BitmapRefused( "data/font.bmp" ) ) );
    // Entries with names that minizip's locate step cannot hold in its 256-byte name buffer, in
    // front of the members it has to walk past to find them.
    std::vector<TestMember> longNames = { StoredMember( "data/" + std::string( 251, 'n' ), "256 characters" ),
                                             StoredMember( "data/" + std::string( 600, 'm' ), "605 characters" ) };
    for ( const TestMember &member : DemoDataMembers() ) {
        longNames.push_back( member );
    }
    cases.push_back( Runs( "EntryNamesOf256AndMoreCharacters", Pak( longNames ) ) );
    cases.push_back( { "NoDisplay", Pak( DemoDataMembers() ), Expect::Message,
                       "Cannot open the display: Cannot Set VideoMode", {}, Display::None } );
    cases.push_back( Runs( "NoAudioDevice", Pak( DemoDataMembers() ),
                           "Audio Init Error [Audio target 'no-such-driver' not available]\n",
                           { "SDL_AUDIODRIVER=no-such-driver" } ) );
    cases.push_back( { "EscapeHeldFromTheStart", RealPak( []( std::string & ) {} ), Expect::Runs, "", {}, Display::EscapeHeld } );
    return cases;
}

std::set<std::string> FilesIn( const std::string &folder ) {
    std::set<std::string> names;
    for ( const auto &entry : std::filesystem::recursive_directory_iterator( folder ) ) {
        names.insert( std::filesystem::relative( entry.path(), folder ).string() );
    }
    return names;
}

bool IsExitLine( const std::string &out, bool averageZero ) {
    const std::string head = "Orbivolta  [average FPS=";
    if ( out.size() < head.size() + 3 || out.compare( 0, head.size(), head ) != 0 || out.back() != '\n' ||
         out[out.size() - 2] != ']' ) {
        return false;
    }
    const std::string number = out.substr( head.size(), out.size() - head.size() - 2 );
    return !number.empty() && number.find_first_not_of( "0123456789" ) == std::string::npos &&
           ( !averageZero || number == "0" );
}

bool IsKnownMessage( const std::string &err ) {
    const std::string moduleHead = "Cannot Load Module: 'zip:data.pak,data/zik.xm' (";
    if ( err.compare( 0, moduleHead.size(), moduleHead ) == 0 && err.back() == ')' ) {
        return err.find( '\n' ) == std::string::npos;
    }
    for ( size_t i = 1; i < std::size( loadOrder ); i++ ) {
        if ( err == BitmapRefused( loadOrder[i] ) ) {
            return true;
        }
    }
    return err == yoqRefused;
}

// A private X server for one row, on a display number nobody else uses.
class PrivateDisplay {
public:
    PrivateDisplay() {
        for ( int number = 90 + getpid() % 400; number < 1000 && pid == 0; number++ ) {
            if ( FileExists( "/tmp/.X11-unix/X" + std::to_string( number ) ) ||
                 FileExists( "/tmp/.X" + std::to_string( number ) + "-lock" ) ) {
                continue;
            }
            name = ":" + std::to_string( number );
            pid = StartBackground( { "Xvfb", name, "-screen", "0", "640x480x24", "-nolisten", "tcp" }, {} );
            for ( int waited = 0; waited < 10000 && !FileExists( "/tmp/.X11-unix/X" + std::to_string( number ) ); waited += 20 ) {
                std::this_thread::sleep_for( std::chrono::milliseconds( 20 ) );
            }
        }
    }
    ~PrivateDisplay() { StopBackground( pid ); }

    std::string name;
    int pid = 0;
};

void PrintTo( const FaultCase &fault, std::ostream *out ) {
    *out << fault.name;
}

class FaultTable : public testing::TestWithParam<FaultCase> {
protected:
    void SetUp() override { folder = MakeTempDir( "fault" ); }
    void TearDown() override { RemoveTree( folder ); }

    std::string folder;
};

}  // namespace

TEST_P( FaultTable, EndsAsAUserMustSee ) {
    const FaultCase &fault = GetParam();
    ASSERT_TRUE( fault.prepare( folder ) ) << "the data could not be made";
    const std::set<std::string> filesBefore = FilesIn( folder );

    ProcessOptions options;
    options.workingDirectory = folder;
    options.environment = { "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy" };
    options.environment.insert( options.environment.end(), fault.environment.begin(), fault.environment.end() );
    options.sigtermAfterMs = fault.expect == Expect::Message ? -1 : runMs;
    options.timeoutMs = 30000;
    options.addressSpaceLimit = sanitized ? 0 : addressSpaceLimit;

    std::unique_ptr<PrivateDisplay> display;
    int keyHolder = 0;
    if ( fault.display == Display::None ) {
        options.environment.insert( options.environment.end(), { "SDL_VIDEODRIVER=x11", "DISPLAY=", "WAYLAND_DISPLAY=" } );
    } else if ( fault.display == Display::EscapeHeld ) {
        display = std::make_unique<PrivateDisplay>();
        ASSERT_NE( display->pid, 0 ) << "no X server";
        options.environment.insert( options.environment.end(), { "SDL_VIDEODRIVER=x11", "DISPLAY=" + display->name } );
        // The key goes down as soon as the window is mapped, while the demo is still loading, and
        // stays down: the demo must finish the frame that sees it, within the first second.
        keyHolder = StartBackground( { "xdotool", "search", "--sync", "--onlyvisible", "--class", "orbivolta",
                                       "windowfocus", "--sync", "keydown", "Escape" }, { "DISPLAY=" + display->name } );
        options.sigtermAfterMs = 20000;
    }

    const ProcessResult result = RunProcess( { demoPath }, options );
    if ( display != nullptr ) {
        StopBackground( keyHolder );
        ProcessOptions keyUp;
        keyUp.environment = { "DISPLAY=" + display->name };
        RunProcess( { "/usr/bin/xdotool", "keyup", "Escape" }, keyUp );
    }

    EXPECT_FALSE( result.timedOut );
    EXPECT_EQ( result.signal, 0 );
    EXPECT_EQ( result.exitCode, 0 ) << result.err;
    switch ( fault.expect ) {
        case Expect::Message:
            EXPECT_EQ( result.out, "" );
            EXPECT_EQ( result.err, fault.err );
            break;
        case Expect::Runs:
            EXPECT_TRUE( IsExitLine( result.out, fault.display == Display::EscapeHeld ) ) << result.out;
            EXPECT_EQ( result.err, fault.err );
            break;
        case Expect::KnownOutcome:
            std::cout << "[ outcome  ] " << ( result.err.empty() ? result.out : result.err + "\n" );
            if ( result.err.empty() ) {
                EXPECT_TRUE( IsExitLine( result.out, false ) ) << result.out;
            } else {
                EXPECT_EQ( result.out, "" );
                EXPECT_TRUE( IsKnownMessage( result.err ) ) << result.err;
            }
            break;
    }
    if ( !sanitized ) {
        EXPECT_LT( result.peakRssKb, peakRssLimitKb );
    }
    for ( const std::string &file : FilesIn( folder ) ) {
        EXPECT_TRUE( filesBefore.count( file ) == 1 || designedFiles.count( file ) == 1 ) << file << " left behind";
    }
}

INSTANTIATE_TEST_SUITE_P( Rows, FaultTable, testing::ValuesIn( FaultCases() ),
                          []( const testing::TestParamInfo<FaultCase> &info ) { return info.param.name; } );
