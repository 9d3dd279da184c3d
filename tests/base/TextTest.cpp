/*
 * Checks that Text copies what it is given, accepts a source within its own buffer, and cuts
 * formatted output at 1023 characters.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/Text.h"

TEST( Text, StartsEmptyAndAssignsCopies ) {
    Text text;
    EXPECT_EQ( text.buffer, nullptr );
    EXPECT_EQ( text.length, 0 );
    EXPECT_STREQ( text.c_str(), "" );

    char source[] = "SCREEN";
    text.Assign( source );
    // Changing the source afterwards shows that Assign made a copy.
    source[0] = 'X';
    EXPECT_STREQ( text.c_str(), "SCREEN" );
    EXPECT_EQ( text.length, 6 );

    text.Assign( "" );
    EXPECT_STREQ( text.c_str(), "" );
    EXPECT_EQ( text.length, 0 );
}

TEST( Text, AssignFromItsOwnBuffer ) {
    Text text;
    text.Assign( "zip:data.pak,data/font.bmp" );
    // The 13 characters of "zip:data.pak," are skipped, so the source lies inside the buffer being
    // replaced.
    text.Assign( text.buffer + 13 );
    EXPECT_STREQ( text.c_str(), "data/font.bmp" );
    EXPECT_EQ( text.length, 13 );
}

TEST( Text, FormatCutsAt1023Characters ) {
    Text text;
    text.Format( "%ix%ix%i", 256, 256, 32 );
    EXPECT_STREQ( text.c_str(), "256x256x32" );

    const std::string longText( 3000, 'a' );
    text.Format( "%s", longText.c_str() );
    EXPECT_EQ( text.length, 1023 );
    EXPECT_EQ( std::string( text.c_str() ), longText.substr( 0, 1023 ) );
}
