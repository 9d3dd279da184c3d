#include "base/CommandLine.h"

#include <cstring>

CommandArgument ReadArgument( const char *text ) {
    CommandArgument argument = { text, {}, nullptr };
    const char *equals = strncmp( text, "--", 2 ) == 0 ? strchr( text, '=' ) : nullptr;
    const size_t nameLength = equals != nullptr ? static_cast<size_t>( equals - text ) : strlen( text );
    if ( nameLength < sizeof( argument.name ) ) {
        memcpy( argument.name, text, nameLength );
        argument.name[nameLength] = '\0';
    }
    argument.inlineValue = equals != nullptr ? equals + 1 : nullptr;
    return argument;
}

bool Named( const CommandArgument &argument, const char *name ) {
    return strcmp( argument.name, name ) == 0;
}

bool AsksForHelp( const CommandArgument &argument ) {
    return Named( argument, "--help" ) || Named( argument, "-h" );
}

bool AsksForVersion( const CommandArgument &argument ) {
    return Named( argument, "--version" );
}

bool LooksLikeOption( const CommandArgument &argument ) {
    return argument.whole[0] == '-';
}

const char *OptionValue( const CommandArgument &argument, int argc, char **argv, int &i ) {
    if ( argument.inlineValue != nullptr ) {
        return argument.inlineValue;
    }
    if ( i + 1 >= argc ) {
        return nullptr;
    }
    return argv[++i];
}
