#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "diag/Error.h"
#include "diag/HeadlessDriver.h"
#include "diag/LogLine.h"

namespace {

// The throw copies the error and the return copies the caught one, so the result has been through
// two copies.
Error Rethrown( const Error &error ) {
    try {
        throw error;
    } catch ( const Error &caught ) {
        return caught;
    }
}

}  // namespace

TEST( Error, FormatsIntoItsMessageAndCutsAt4095 ) {
    // The argument holds a %s of its own, which must come out as it went in and not be formatted
    // again.
    const Error shortError( "Cannot Load Bitmap: '%s'", "zip:data.pak,data/100%s.bmp" );
    EXPECT_STREQ( shortError.message, "Cannot Load Bitmap: 'zip:data.pak,data/100%s.bmp'" );

    const std::string longName( 5000, 'n' );
    const Error longError( "%s", longName.c_str() );
    EXPECT_EQ( std::string( longError.message ), longName.substr( 0, 4095 ) );
}

TEST( Error, CopiesTheWholeMessageArray ) {
    Error error( "short" );
    // Copying as a C string would stop at index 5 and lose this byte.
    error.message[100] = 'x';   // past the terminator: copied all the same
    const Error copy = Rethrown( error );
    EXPECT_STREQ( copy.message, "short" );
    EXPECT_EQ( copy.message[100], 'x' );
}

TEST( Error, ShowWritesTheMessageToStandardErrorWithoutLineFeed ) {
    setenv( "SDL_VIDEODRIVER", "dummy", 1 );   // no box on a headless run
    const Error error( "Cannot Load Module: '%s' (%s)", "zip:data.pak,data/zik.xm", "Could not open file" );
    testing::internal::CaptureStderr();
    error.Show();
    EXPECT_EQ( testing::internal::GetCapturedStderr(),
               "Cannot Load Module: 'zip:data.pak,data/zik.xm' (Could not open file)" );
}

TEST( LogLine, EndsEveryLineWithOneLineFeed ) {
    const struct {
        const char *argument;
        const char *line;
    } cases[] = {
        { "", "Audio Init Error []\n" },
        { "No available audio device", "Audio Init Error [No available audio device]\n" },
        { "50%d", "Audio Init Error [50%d]\n" },
    };
    // The text 50%d shows that an argument is not read as a format.
    for ( const auto &c : cases ) {
        testing::internal::CaptureStderr();
        LogLine( "Audio Init Error [%s]", c.argument );
        EXPECT_EQ( testing::internal::GetCapturedStderr(), c.line );
    }
    testing::internal::CaptureStderr();
    LogLine( "%s", "" );
    EXPECT_EQ( testing::internal::GetCapturedStderr(), "\n" );
}

// The drivers on which neither the message box nor the window's size looks for a desktop.
TEST( HeadlessDriver, OnlyTheDummyAndOffscreenDrivers ) {
    const struct {
        const char *name;
        bool headless;
    } cases[] = {
        { "dummy", true }, { "offscreen", true }, { "x11", false }, { "wayland", false }, { "windib", false },
        { "directx", false }, { "", false }, { nullptr, false }, { "dummy2", false },
    };
    for ( const auto &c : cases ) {
        EXPECT_EQ( IsHeadlessVideoDriver( c.name ), c.headless ) << ( c.name != nullptr ? c.name : "(null)" );
    }
}
