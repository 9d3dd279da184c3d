// The command-line rules the demo and the capture program share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/CommandLine.h"

TEST( CommandLine, SplitsAnOptionAtItsFirstEquals ) {
    const struct {
        const char *text;
        const char *name;
        const char *inlineValue;            // null for none
    } cases[] = {
        { "--scale", "--scale", nullptr },
        { "--scale=3", "--scale", "3" },
        { "--trace=a=b.txt", "--trace", "a=b.txt" },
        { "--trace=", "--trace", "" },
        { "-h", "-h", nullptr },
        { "-x=1", "-x=1", nullptr },        // only a long option carries a value after "="
        { "a=b", "a=b", nullptr },          // an operand is not split
        { "-", "-", nullptr },
    };
    for ( const auto &c : cases ) {
        const CommandArgument argument = ReadArgument( c.text );
        EXPECT_STREQ( argument.whole, c.text );
        EXPECT_STREQ( argument.name, c.name ) << c.text;
        EXPECT_STREQ( argument.inlineValue, c.inlineValue ) << c.text;
    }
    // A name too long for any option of ours is no name at all, and so is never matched.
    const std::string tooLong = "--" + std::string( 100, 'x' ) + "=1";
    EXPECT_STREQ( ReadArgument( tooLong.c_str() ).name, "" );
}

TEST( CommandLine, NamesHelpVersionAndOptions ) {
    EXPECT_TRUE( AsksForHelp( ReadArgument( "--help" ) ) );
    EXPECT_TRUE( AsksForHelp( ReadArgument( "-h" ) ) );
    EXPECT_FALSE( AsksForHelp( ReadArgument( "help" ) ) );
    EXPECT_TRUE( AsksForVersion( ReadArgument( "--version" ) ) );
    EXPECT_TRUE( AsksForVersion( ReadArgument( "--version=2" ) ) );   // the caller refuses the value
    EXPECT_FALSE( AsksForVersion( ReadArgument( "-v" ) ) );
    EXPECT_TRUE( LooksLikeOption( ReadArgument( "-" ) ) );
    EXPECT_TRUE( LooksLikeOption( ReadArgument( "--bogus" ) ) );
    EXPECT_FALSE( LooksLikeOption( ReadArgument( "frames" ) ) );
    EXPECT_TRUE( Named( ReadArgument( "--fps=30" ), "--fps" ) );
    EXPECT_FALSE( Named( ReadArgument( "--fpsx" ), "--fps" ) );
}

// The inline value, else the next argument, which is then passed over; none at the line's end.
TEST( CommandLine, TakesTheValueInlineOrFromTheNextArgument ) {
    std::vector<std::string> words = { "program", "--fps=30", "--at", "5", "--until" };
    std::vector<char *> argv;
    for ( std::string &word : words ) {
        argv.push_back( &word[0] );
    }
    const int argc = static_cast<int>( argv.size() );
    int i = 1;
    EXPECT_STREQ( OptionValue( ReadArgument( argv[i] ), argc, argv.data(), i ), "30" );
    EXPECT_EQ( i, 1 );
    i = 2;
    EXPECT_STREQ( OptionValue( ReadArgument( argv[i] ), argc, argv.data(), i ), "5" );
    EXPECT_EQ( i, 3 );
    i = 4;
    EXPECT_EQ( OptionValue( ReadArgument( argv[i] ), argc, argv.data(), i ), nullptr );
    EXPECT_EQ( i, 4 );
}
