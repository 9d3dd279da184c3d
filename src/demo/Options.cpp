#include "demo/Options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/CommandLine.h"
#include "base/WholeNumber.h"
#include "demo/Window.h"

namespace {

const long maxScale = 16;               // 4096 lines: beyond every screen of today
// Bounds both --av-offset and the environment variable, in either direction.
const long maxAvOffsetMs = 2000;

// The usage, around what the platform's window says of the automatic scale.
const char *const usageBeforeScaleNote =
    "usage: orbivolta [OPTION]...\n"
    "  Plays the demo from data.pak in the working directory.\n"
    "  --scale N          the window N times 256x256 (1 to 16); without it, the largest\n"
    "                     that fits in 80 % of the desktop's height";
const char *const usageAfterScaleNote =
    "\n"
    "  --fullscreen       start in fullscreen\n"
    "  --paced            at most one frame per display refresh, the rest of the time slept\n"
    "  --sync mixer|heard the scenes follow the position the mixer has reached (mixer,\n"
    "                     the default) or that of the sound heard at each frame (heard)\n"
    "  --av-offset MS     with --sync heard: the extra output latency to correct for, ms\n"
    "                     (a Bluetooth headset: about 200); or ORBIVOLTA_AV_OFFSET=MS\n"
    "                     in the environment\n"
    "  --no-sound         no sound device: the music runs silently on the clock\n"
    "  --trace FILE       one line per frame to FILE: ms, song position, row\n"
    "  --version          the release's number\n"
    "  --help             this text\n"
    "  Keys: Escape ends, F11 or Alt+Enter toggles fullscreen, F1 held slows the frames.\n";

// Sets the option of a flag; false when the argument is no flag.
bool TakeFlag( const CommandArgument &argument, DemoOptions &options ) {
    if ( Named( argument, "--fullscreen" ) ) {
        options.fullscreen = true;
    } else if ( Named( argument, "--paced" ) ) {
        options.paced = true;
    } else if ( Named( argument, "--no-sound" ) ) {
        options.noSound = true;
    } else {
        return false;
    }
    return true;
}

// Sets the option from its value; false with the reason when the value does not fit it.
bool TakeValue( const CommandArgument &argument, const char *value, DemoOptions &options, char *problem, size_t problemSize ) {
    long number = 0;
    if ( Named( argument, "--scale" ) ) {
        if ( !ParseWholeNumber( value, 1, maxScale, number ) ) {
            snprintf( problem, problemSize, "--scale takes a whole number from 1 to %li, not '%s'", maxScale, value );
            return false;
        }
        options.scale = static_cast<int>( number );
    } else if ( Named( argument, "--sync" ) ) {
        if ( strcmp( value, "mixer" ) == 0 ) {
            options.sync = SyncSource::Mixer;
        } else if ( strcmp( value, "heard" ) == 0 ) {
            options.sync = SyncSource::Heard;
        } else {
            snprintf( problem, problemSize, "--sync takes mixer or heard, not '%s'", value );
            return false;
        }
    } else if ( Named( argument, "--av-offset" ) ) {
        if ( !ParseWholeNumber( value, -maxAvOffsetMs, maxAvOffsetMs, number ) ) {
            snprintf( problem, problemSize, "--av-offset takes a whole number of ms from -%li to %li, not '%s'",
                      maxAvOffsetMs, maxAvOffsetMs, value );
            return false;
        }
        options.avOffsetMs = static_cast<int>( number );
    } else {
        if ( *value == '\0' ) {
            snprintf( problem, problemSize, "--trace needs a file name" );
            return false;
        }
        options.tracePath = value;
    }
    return true;
}

const char *WhatItNeeds( const CommandArgument &argument ) {
    if ( Named( argument, "--sync" ) ) {
        return "mixer or heard";
    }
    return Named( argument, "--trace" ) ? "a file name" : "a number";
}

}  // namespace

bool ParseDemoOptions( int argc, char **argv, DemoOptions &options, char *problem, size_t problemSize ) {
    for ( int i = 1; i < argc; i++ ) {
        const CommandArgument argument = ReadArgument( argv[i] );
        if ( AsksForHelp( argument ) ) {
            options.help = true;
            return true;
        }
        if ( AsksForVersion( argument ) ) {
            if ( argument.inlineValue != nullptr ) {
                snprintf( problem, problemSize, "--version takes no value" );
                return false;
            }
            options.version = true;
            return true;
        }
        if ( TakeFlag( argument, options ) ) {
            if ( argument.inlineValue != nullptr ) {
                snprintf( problem, problemSize, "%s takes no value", argument.name );
                return false;
            }
            continue;
        }
        const bool withValue = Named( argument, "--scale" ) || Named( argument, "--sync" ) ||
                               Named( argument, "--av-offset" ) || Named( argument, "--trace" );
        if ( !withValue ) {
            snprintf( problem, problemSize, LooksLikeOption( argument ) ? "unknown option '%s'" : "unexpected argument '%s'",
                      argument.whole );
            return false;
        }
        const char *value = OptionValue( argument, argc, argv, i );
        if ( value == nullptr ) {
            snprintf( problem, problemSize, "%s needs %s", argument.name, WhatItNeeds( argument ) );
            return false;
        }
        if ( !TakeValue( argument, value, options, problem, problemSize ) ) {
            return false;
        }
    }
    return true;
}

bool ReadDemoEnvironment( DemoOptions &options, char *problem, size_t problemSize ) {
    const char *offset = getenv( "ORBIVOLTA_AV_OFFSET" );
    long number = 0;
    // An empty variable counts as unset: the offset keeps its value and nothing is reported.
    if ( offset == nullptr || *offset == '\0' ) {
        return true;
    }
    if ( !ParseWholeNumber( offset, -maxAvOffsetMs, maxAvOffsetMs, number ) ) {
        snprintf( problem, problemSize, "ORBIVOLTA_AV_OFFSET takes a whole number of ms from -%li to %li, not '%s'",
                  maxAvOffsetMs, maxAvOffsetMs, offset );
        return false;
    }
    options.avOffsetMs = static_cast<int>( number );
    return true;
}

const char *DemoUsage() {
    // Made once, without the heap: the platform's window adds its word on the automatic scale.
    static char usage[1536] = "";
    if ( usage[0] != '\0' ) {
        return usage;
    }
    snprintf( usage, sizeof( usage ), "%s%s%s", usageBeforeScaleNote, WindowScaleUsageNote(), usageAfterScaleNote );
    return usage;
}
