// The demo's command line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "demo/Options.h"

namespace {

// One command line and its outcome. A row with a problem is checked only for the refusal and its
// text, so its expected options are just a filler.
struct OptionsCase {
    const char *name;
    std::vector<std::string> arguments;     // after the program's name
    const char *problem;                    // the start of the reason, or null when it parses
    DemoOptions expected;                   // when it parses
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OptionsCase. Without it, failure messages would show the bytes of the struct instead of the
// row's name.
void PrintTo( const OptionsCase &c, std::ostream *out ) {
    *out << c.name;
}

// Builds an expectation from the defaults plus the fields a row changes, so the comparison also
// catches an option that alters a field it should leave alone. The plain function pointer accepts
// only lambdas without captures.
DemoOptions With( void ( *change )( DemoOptions & ) ) {
    DemoOptions options;
    change( options );
    return options;
}

const OptionsCase optionsCases[] = {
    { "NothingIsThePlainDemo", {}, nullptr, DemoOptions() },
    { "Scale", { "--scale", "3" }, nullptr, With( []( DemoOptions &o ) { o.scale = 3; } ) },
    { "ScaleInline", { "--scale=16" }, nullptr, With( []( DemoOptions &o ) { o.scale = 16; } ) },
    { "Flags", { "--paced", "--fullscreen", "--no-sound" }, nullptr,
      With( []( DemoOptions &o ) { o.paced = o.fullscreen = o.noSound = true; } ) },
    { "SyncHeardWithOffset", { "--sync", "heard", "--av-offset", "-40" }, nullptr,
      With( []( DemoOptions &o ) { o.sync = SyncSource::Heard; o.avOffsetMs = -40; } ) },
    { "SyncMixer", { "--sync=mixer", "--av-offset=200" }, nullptr, With( []( DemoOptions &o ) { o.avOffsetMs = 200; } ) },
    { "TraceKeepsItsPath", { "--trace", "/tmp/a b=c.txt" }, nullptr, With( []( DemoOptions &o ) { o.tracePath = "/tmp/a b=c.txt"; } ) },
    { "TraceInline", { "--trace=t.txt" }, nullptr, With( []( DemoOptions &o ) { o.tracePath = "t.txt"; } ) },
    { "LaterScaleWins", { "--scale", "2", "--scale", "5" }, nullptr, With( []( DemoOptions &o ) { o.scale = 5; } ) },
    // --help ends the parsing, so that it answers whatever else the line holds.
    { "HelpStopsTheParsing", { "--scale", "2", "--help", "--bogus" }, nullptr,
      With( []( DemoOptions &o ) { o.scale = 2; o.help = true; } ) },
    { "ShortHelp", { "-h" }, nullptr, With( []( DemoOptions &o ) { o.help = true; } ) },
    { "VersionStopsTheParsing", { "--version", "--bogus" }, nullptr, With( []( DemoOptions &o ) { o.version = true; } ) },
    { "VersionTakesNoValue", { "--version=2" }, "--version takes no value", DemoOptions() },
    { "UnknownOption", { "--size", "2" }, "unknown option '--size'", DemoOptions() },
    { "UnknownInlineOption", { "--size=2" }, "unknown option '--size=2'", DemoOptions() },
    { "SingleDash", { "-" }, "unknown option '-'", DemoOptions() },
    { "StrayArgument", { "data.pak" }, "unexpected argument 'data.pak'", DemoOptions() },
    { "ScaleMissing", { "--scale" }, "--scale needs a number", DemoOptions() },
    { "ScaleZero", { "--scale", "0" }, "--scale takes a whole number from 1 to 16", DemoOptions() },
    { "ScaleTooLarge", { "--scale", "17" }, "--scale takes", DemoOptions() },
    { "ScaleNotANumber", { "--scale", "3x" }, "--scale takes", DemoOptions() },
    { "ScaleEmptyInline", { "--scale=" }, "--scale takes", DemoOptions() },
    { "SyncUnknown", { "--sync", "audio" }, "--sync takes mixer or heard, not 'audio'", DemoOptions() },
    { "SyncMissing", { "--sync" }, "--sync needs mixer or heard", DemoOptions() },
    { "OffsetTooLarge", { "--av-offset", "2001" }, "--av-offset takes a whole number of ms", DemoOptions() },
    { "OffsetWithPlus", { "--av-offset", "+5" }, "--av-offset takes", DemoOptions() },
    { "TraceMissing", { "--paced", "--trace" }, "--trace needs a file name", DemoOptions() },
    { "TraceEmpty", { "--trace=" }, "--trace needs a file name", DemoOptions() },
    { "FlagWithValue", { "--paced=1" }, "--paced takes no value", DemoOptions() },
    { "LongUnknownOption", { std::string( 300, 'x' ).insert( 0, "--" ) }, "unknown option '--xxxx", DemoOptions() },
};

// Carries no state; it only ties the table to TEST_P. Those tests are registered under the
// prefixed suite Table/DemoCommandLine, so the plain TESTs below can share the name without
// clashing over the fixture class.
class DemoCommandLine : public testing::TestWithParam<OptionsCase> {};

}  // namespace

TEST_P( DemoCommandLine, ParsesOrSaysWhy ) {
    const OptionsCase &c = GetParam();
    std::vector<std::string> words = c.arguments;
    std::vector<char *> argv = { const_cast<char *>( "orbivolta" ) };
    for ( std::string &word : words ) {
        argv.push_back( &word[0] );
    }
    DemoOptions options;
    char problemText[200] = "";
    const bool parsed = ParseDemoOptions( static_cast<int>( argv.size() ), argv.data(), options, problemText,
                                          sizeof( problemText ) );
    const std::string problem = problemText;
    if ( c.problem != nullptr ) {
        EXPECT_FALSE( parsed );
        EXPECT_EQ( problem.rfind( c.problem, 0 ), 0u ) << problem;
        return;
    }
    ASSERT_TRUE( parsed ) << problem;
    EXPECT_EQ( options.scale, c.expected.scale );
    EXPECT_EQ( options.fullscreen, c.expected.fullscreen );
    EXPECT_EQ( options.paced, c.expected.paced );
    EXPECT_EQ( options.sync, c.expected.sync );
    EXPECT_EQ( options.avOffsetMs, c.expected.avOffsetMs );
    EXPECT_EQ( options.noSound, c.expected.noSound );
    EXPECT_STREQ( options.tracePath, c.expected.tracePath );
    EXPECT_EQ( options.help, c.expected.help );
    EXPECT_EQ( options.version, c.expected.version );
}

// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P( Table, DemoCommandLine, testing::ValuesIn( optionsCases ),
                          []( const testing::TestParamInfo<OptionsCase> &info ) { return info.param.name; } );

// Every option the parser takes is explained in the usage.
TEST( DemoCommandLine, UsageNamesEveryOption ) {
    const std::string usage = DemoUsage();
    for ( const char *option : { "--scale N", "--fullscreen", "--paced", "--sync mixer|heard", "--av-offset MS",
                                 "--no-sound", "--trace FILE", "--version", "--help" } ) {
        EXPECT_NE( usage.find( option ), std::string::npos ) << option;
    }
}

// The environment's offset stands unless the command line gives one; a wrong value is refused.
TEST( DemoCommandLine, OffsetFromTheEnvironmentUnlessTheCommandLineGivesOne ) {
    const struct { const char *environment; std::vector<const char *> arguments; bool valid; int offsetMs; } cases[] = {
        { "150", {}, true, 150 },
        { "150", { "--av-offset", "-20" }, true, -20 },
        { "", {}, true, 0 },
        { "a lot", {}, false, 0 },
        { "5000", {}, false, 0 },
    };
    for ( const auto &c : cases ) {
        // The last argument lets each case overwrite the value left by the one before.
        setenv( "ORBIVOLTA_AV_OFFSET", c.environment, 1 );
        std::vector<char *> argv = { const_cast<char *>( "orbivolta" ) };
        for ( const char *argument : c.arguments ) {
            argv.push_back( const_cast<char *>( argument ) );
        }
        // New for each case, so an offset read in one cannot show up in the next.
        DemoOptions options;
        char problem[200] = "";
        // Both calls write to the same options, and the order gives the command line the last
        // word: 150 from the environment, then -20 from --av-offset, ends as -20. A refused
        // environment value skips the parser, so problem keeps the text that the check below
        // reads.
        const bool valid = ReadDemoEnvironment( options, problem, sizeof( problem ) ) &&
                           ParseDemoOptions( static_cast<int>( argv.size() ), argv.data(), options, problem, sizeof( problem ) );
        EXPECT_EQ( valid, c.valid ) << c.environment << ": " << problem;
        if ( valid ) {
            EXPECT_EQ( options.avOffsetMs, c.offsetMs ) << c.environment;
        } else {
            // The message must name the variable, so that the user can tell a bad environment
            // value from a bad argument.
            EXPECT_NE( std::string( problem ).find( "ORBIVOLTA_AV_OFFSET" ), std::string::npos ) << problem;
        }
    }
    // The environment belongs to the whole process, so a value left here would reach tests that
    // run later. The checks in the loop are EXPECTs, which do not return early, so a failed case
    // still gets to this line.
    unsetenv( "ORBIVOLTA_AV_OFFSET" );
}
