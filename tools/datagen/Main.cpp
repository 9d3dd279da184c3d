// datagen: makes the demo's data archive from its own pictures, font picture and music.
//
//   datagen --font FONT.psf.gz --pak data.pak [--members FOLDER] [--sound-font FONT.sf2]
//       paints the pictures, composes the module and packs the seven members; with --members
//       the same members are also written as files under FOLDER (data/...), for a look at them.
//   datagen --short-module PATH [--sound-font FONT.sf2]
//       writes a short test module: every position up to the last scene's, 16 rows each,
//       about 8 s in all.
// Both read the instruments' samples from the sound font given, or else from the one the build
// found.
//   datagen --icon PATH
//       writes the Windows program's icon (.ico), drawn from the emblem's planet.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>   // mkdir for --members
#include <vector>

#include "Archive.h"
#include "ConsoleFont.h"
#include "IconFile.h"
#include "Pictures.h"
#include "Song.h"
#include "SoundFont.h"
#include "demo/DataMembers.h"

namespace {

// The instruments' samples when no --sound-font is given: the General MIDI sound font of
// Debian's fluid-soundfont-gm, where the build found it.
const char *const defaultSoundFontPath = SOUND_FONT_PATH;

struct Options {
    std::string soundFontPath = defaultSoundFontPath;
    std::string fontPath;
    std::string pakPath;
    std::string membersFolder;
    std::string shortModulePath;
    std::string iconPath;
};

int Usage() {
    std::fprintf( stderr, "usage: datagen --font FONT.psf.gz --pak data.pak [--members FOLDER] [--sound-font FONT.sf2]\n"
                          "       datagen --short-module PATH [--sound-font FONT.sf2]\n"
                          "       datagen --icon PATH\n" );
    return 2;
}

bool ParseOptions( int argc, char **argv, Options &options ) {
    for ( int i = 1; i < argc; i++ ) {
        const bool hasValue = i + 1 < argc;
        std::string *target = nullptr;
        if ( std::strcmp( argv[i], "--font" ) == 0 ) target = &options.fontPath;
        if ( std::strcmp( argv[i], "--pak" ) == 0 ) target = &options.pakPath;
        if ( std::strcmp( argv[i], "--members" ) == 0 ) target = &options.membersFolder;
        if ( std::strcmp( argv[i], "--short-module" ) == 0 ) target = &options.shortModulePath;
        if ( std::strcmp( argv[i], "--sound-font" ) == 0 ) target = &options.soundFontPath;
        if ( std::strcmp( argv[i], "--icon" ) == 0 ) target = &options.iconPath;
        if ( target == nullptr || !hasValue ) {
            return false;
        }
        *target = argv[++i];
    }
    return !options.shortModulePath.empty() || !options.iconPath.empty() || ( !options.fontPath.empty() && !options.pakPath.empty() );
}

bool WriteFile( const std::string &path, const std::string &content ) {
    std::ofstream out( path, std::ios::binary );
    out.write( content.data(), static_cast<std::streamsize>( content.size() ) );
    out.close();
    if ( !out ) {
        std::fprintf( stderr, "datagen: cannot write %s\n", path.c_str() );
        return false;
    }
    return true;
}

bool WriteMembers( const std::string &folder, const std::vector<ArchiveMember> &members ) {
    mkdir( folder.c_str(), 0755 );
    mkdir( ( folder + "/data" ).c_str(), 0755 );
    for ( const ArchiveMember &member : members ) {
        if ( !WriteFile( folder + "/" + member.name, member.content ) ) {
            return false;
        }
    }
    return true;
}

// The seven members in the order the demo loads them, the module first.
std::vector<ArchiveMember> MakeMembers( const ConsoleFont &font, const SoundFont &soundFont ) {
    return {
        { dataMember::music, EncodeXm( MakeSong( soundFont ) ) },
        { dataMember::font, EncodeBmp( MakeFontPicture( font ) ) },
        { dataMember::logo, EncodeBmp( MakeLogoPicture() ) },
        { dataMember::small, EncodeBmp( MakeEmblemPicture() ) },
        { dataMember::marble, EncodeBmp( MakeMarblePicture() ) },
        { dataMember::tuto, EncodeBmp( MakeEyePicture() ) },
        { dataMember::yoq, EncodeBmp( MakePortraitPicture() ) },
    };
}

// The pictures and the module packed into the archive, and written out as files when asked.
int MakeArchive( const Options &options, const SoundFont &soundFont ) {
    ConsoleFont font;
    std::string error;
    if ( !ReadConsoleFont( options.fontPath, font, error ) ) {
        std::fprintf( stderr, "datagen: %s: %s\n", options.fontPath.c_str(), error.c_str() );
        return 1;
    }
    if ( font.width != 8 || font.height != 14 ) {
        std::fprintf( stderr, "datagen: %s: glyphs are %dx%d, the font picture needs 8x14\n", options.fontPath.c_str(),
                      font.width, font.height );
        return 1;
    }
    const std::vector<ArchiveMember> members = MakeMembers( font, soundFont );
    if ( !options.membersFolder.empty() && !WriteMembers( options.membersFolder, members ) ) {
        return 1;
    }
    return WriteArchive( options.pakPath, members ) ? 0 : 1;
}

}  // namespace

int main( int argc, char **argv ) {
    Options options;
    if ( !ParseOptions( argc, argv, options ) ) {
        return Usage();
    }
    if ( !options.iconPath.empty() ) {
        return WriteFile( options.iconPath, EncodeIcon( MakeEmblemPicture(), iconSizes ) ) ? 0 : 1;
    }
    SoundFont soundFont;
    std::string error;
    const char *const soundFontPath = options.soundFontPath.c_str();
    if ( !soundFont.Open( soundFontPath, error ) ) {
        std::fprintf( stderr, "datagen: %s: %s; the instruments' samples come from this sound font, installed by the Debian package fluid-soundfont-gm\n",
                      soundFontPath, error.c_str() );
        return 1;
    }
    try {
        if ( !options.shortModulePath.empty() ) {
            return WriteFile( options.shortModulePath, EncodeXm( MakeShortSong( soundFont ) ) ) ? 0 : 1;
        }
        return MakeArchive( options, soundFont );
    } catch ( const std::runtime_error &failure ) {
        std::fprintf( stderr, "datagen: %s: %s\n", soundFontPath, failure.what() );
        return 1;
    }
}
