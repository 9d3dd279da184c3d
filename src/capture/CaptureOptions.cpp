#include "capture/CaptureOptions.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/CommandLine.h"
#include "base/WholeNumber.h"
#include "capture/VirtualClock.h"

namespace {

const int maxFps = 1000;                // beyond that two frames would share a millisecond
const long maxTimeMs = 24L * 3600 * 1000;
// A frame holds the picture at least once; 4096 takes a 4K video and keeps a frame near 50 MB.
const long minFrameSide = 256;
const long maxFrameSide = 4096;

bool EndsWith( const std::string &text, const char *suffix ) {
    const size_t length = strlen( suffix );
    // Case is ignored, and the text must be longer than the suffix: "A.PNG" passes, a bare ".png"
    // does not.
    return text.size() > length && strcasecmp( text.c_str() + text.size() - length, suffix ) == 0;
}

// "1920x1080" into its two numbers; false when it is not two whole numbers in range around an x.
bool ParseFrameSize( const std::string &text, CaptureOptions &options ) {
    const size_t cross = text.find( 'x' );
    if ( cross == std::string::npos ) {
        return false;
    }
    long width = 0;
    long height = 0;
    if ( !ParseWholeNumber( text.substr( 0, cross ).c_str(), minFrameSide, maxFrameSide, width ) ||
         !ParseWholeNumber( text.substr( cross + 1 ).c_str(), minFrameSide, maxFrameSide, height ) ) {
        return false;
    }
    options.width = static_cast<int>( width );
    options.height = static_cast<int>( height );
    return true;
}

}  // namespace

bool ParseCaptureOptions( int argc, char **argv, CaptureOptions &options, std::string &problem ) {
    for ( int i = 1; i < argc; i++ ) {
        const CommandArgument argument = ReadArgument( argv[i] );
        if ( AsksForHelp( argument ) || AsksForVersion( argument ) ) {
            if ( AsksForVersion( argument ) && argument.inlineValue != nullptr ) {
                problem = "--version takes no value";
                return false;
            }
            options.help = AsksForHelp( argument );
            options.version = AsksForVersion( argument );
            return true;
        }
        const std::string name = argument.name;
        if ( name == "--fps" || name == "--frame" || name == "--at" || name == "--until" ) {
            const char *value = OptionValue( argument, argc, argv, i );
            if ( value == nullptr ) {
                problem = name + " needs a number";
                return false;
            }
            long number = 0;
            if ( name == "--fps" ) {
                if ( !ParseWholeNumber( value, 1, maxFps, number ) ) {
                    problem = "--fps takes a whole number from 1 to 1000, not '" + std::string( value ) + "'";
                    return false;
                }
                options.fps = static_cast<int>( number );
            } else if ( !ParseWholeNumber( value, 0, name == "--frame" ? LONG_MAX : maxTimeMs, number ) ) {
                problem = name + " takes a whole number from 0, not '" + std::string( value ) + "'";
                return false;
            } else if ( name == "--frame" ) {
                options.frame = number;
            } else if ( name == "--at" ) {
                options.atMs = number;
            } else {
                options.untilMs = number;
            }
        } else if ( name == "--size" ) {
            const char *value = OptionValue( argument, argc, argv, i );
            if ( value == nullptr ) {
                problem = "--size needs WIDTHxHEIGHT";
                return false;
            }
            if ( !ParseFrameSize( value, options ) ) {
                problem = "--size takes WIDTHxHEIGHT, each a whole number from 256 to 4096, not '" + std::string( value ) + "'";
                return false;
            }
        } else if ( LooksLikeOption( argument ) ) {
            problem = "unknown option '" + std::string( argument.whole ) + "'";
            return false;
        } else if ( !options.output.empty() ) {
            problem = "one OUTPUT only, not also '" + std::string( argument.whole ) + "'";
            return false;
        } else {
            options.output = argument.whole;
        }
    }
    if ( options.output.empty() ) {
        problem = "no OUTPUT given";
        return false;
    }
    if ( options.frame >= 0 && options.atMs >= 0 ) {
        problem = "--frame and --at both choose the frame: give one of them";
        return false;
    }
    if ( options.untilMs >= 0 && ( options.frame >= 0 || options.atMs >= 0 ) ) {
        problem = "--until ends a folder or a video: it goes with neither --frame nor --at";
        return false;
    }
    const bool oneFrame = options.frame >= 0 || options.atMs >= 0;
    if ( EndsWith( options.output, ".png" ) ) {
        if ( !oneFrame ) {
            problem = "a .png OUTPUT holds one frame: choose it with --frame N or --at MS";
            return false;
        }
        options.kind = OutputKind::Picture;
        if ( options.atMs >= 0 ) {
            options.frame = FrameAtMs( static_cast<uint32_t>( options.atMs ), options.fps );
        }
    } else if ( oneFrame ) {
        problem = "with --frame or --at, OUTPUT must be a .png file";
        return false;
    } else if ( EndsWith( options.output, ".mp4" ) ) {
        options.kind = OutputKind::Video;
        // H.264 in yuv420p keeps colour for each 2x2 block of pixels.
        if ( options.width % 2 != 0 || options.height % 2 != 0 ) {
            problem = "an .mp4 OUTPUT needs an even width and height, not " + std::to_string( options.width ) + "x" +
                      std::to_string( options.height );
            return false;
        }
    } else {
        options.kind = OutputKind::Folder;
    }
    return true;
}

const char *CaptureUsage() {
    return "usage: orbivolta-capture [--fps N] [--size WxH] [--frame N | --at MS | --until MS] OUTPUT\n"
           "  Renders the demo offline from data.pak in the working directory, frame n at\n"
           "  n * 1000 / fps ms (fps 60 unless given), with its sound, up to the song's last\n"
           "  scene; a song that goes back to an earlier position before it ends the capture\n"
           "  there. --until MS ends it with the frame at MS instead, or at the last scene if\n"
           "  that comes first. SIGINT or SIGTERM ends it after the current frame.\n"
           "  --size WxH: every frame W x H pixels (256 to 4096 each; 256x256 unless given), the\n"
           "  256x256 picture in it scaled by whole pixels as large as it fits, on black.\n"
           "  --version prints the release's number, --help this text. Every option with a value\n"
           "  takes it as the next argument or after an =, as in --fps=30.\n"
           "  OUTPUT a folder: numbered PNG frames, sound.wav and frames.txt\n"
           "         NAME.mp4: H.264 video with AAC sound, made by ffmpeg\n"
           "         NAME.png: with --frame N or --at MS, that one frame\n";
}
