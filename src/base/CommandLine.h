// The rules the programs read their command lines by: an option with a value is "--name value"
// or "--name=value", a flag is "--name" alone and takes no value; "--help" (or "-h") and
// "--version" answer at once, so what follows the first of them is not looked at; any other
// argument that starts with "-" is an unknown option. Nothing is taken from the heap.
#pragma once

// One argument split at its "=": "--scale=3" is the name "--scale" with the inline value "3".
struct CommandArgument {
    const char *whole;                  // the argument as given
    char        name[64];               // up to the "=", terminated; "" when longer: no option of ours
    const char *inlineValue;            // after the "=" of an argument that starts with "--", or null
};

CommandArgument ReadArgument( const char *text );
// True when the argument's name is name.
bool            Named( const CommandArgument &argument, const char *name );
// --help or -h; --version.
bool            AsksForHelp( const CommandArgument &argument );
bool            AsksForVersion( const CommandArgument &argument );
// Starts with "-": an option, known or not, rather than an operand.
bool            LooksLikeOption( const CommandArgument &argument );
// The value of an option that takes one: its inline value, else the argument after argv[i]
// (and i moves on to it); null when the command line ends first.
const char *    OptionValue( const CommandArgument &argument, int argc, char **argv, int &i );
