/*
 * Checks how a mode string, a list of alternatives separated by semicolons, becomes queries and
 * set calls, and which alternative wins. SetVideoModeFromString reaches the display through a
 * table of functions, and here that table leads to a fake that logs each query and set call as
 * text, so no real video mode is opened. The fake's functions capture nothing and find their
 * display through one global pointer, which a test sets before the call and clears afterwards.
 * Error texts still go through SDL's own error state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/VideoMode.h"

namespace {

// A display that offers one depth for every mode and records the calls made to it.
struct FakeDisplay {
    int depth = 32;                     // the current depth, and what VideoModeOK answers
    // When false, a set call is still recorded but returns null.
    bool setSucceeds = true;
    std::vector<std::string> calls;
    // Zeroed and never drawn on; only its address matters, as the result of a successful set call.
    SDL_Surface surface{};
};
FakeDisplay *fake = nullptr;

// The longest text, with three 11-character numbers, is about 50 characters, well within the
// buffer. Flags print in full, so 0x80000001 reads as SDL_FULLSCREEN plus SDL_HWSURFACE.
std::string Describe( const char *call, int w, int h, int d, Uint32 flags ) {
    char text[96];
    snprintf( text, sizeof( text ), "%s(%i,%i,%i,0x%08X)", call, w, h, d, flags );
    return text;
}

// In order: the current depth, the query whether a mode is available, and the call that sets it.
const VideoModeCalls fakeCalls = {
    []() { return fake->depth; },
    []( int w, int h, int d, Uint32 flags ) {
        fake->calls.push_back( Describe( "ok", w, h, d, flags ) );
        // Like SDL_VideoModeOK, answers with the depth on offer, which may differ from the one
        // asked for.
        return fake->depth;
    },
    []( int w, int h, int d, Uint32 flags ) -> SDL_Surface * {
        fake->calls.push_back( Describe( "set", w, h, d, flags ) );
        if ( !fake->setSucceeds ) {
            // This text has to turn up inside the message expected for a failed default mode.
            SDL_SetError( "refused" );
            return nullptr;
        }
        return &fake->surface;
    },
};

struct ModeCase {
    const char *mode;                   // null: the default mode
    int displayDepth;
    bool setSucceeds;
    std::vector<std::string> calls;
    bool opened;
    const char *error;                  // SDL's error text when not opened
};

}  // namespace

TEST( SetVideoModeFromString, TranslatesModeStringsIntoSdlCalls ) {
    // A missing size is passed as -1,-1 and a missing depth becomes the display's. Unless
    // "emulation" is given, an alternative is set only if the answered depth equals the requested
    // one: 32 on a 16-bit display is queried but not set. Numbers follow C prefixes, so 0x100 and
    // 0400 are both 256 and 040 is 32. "default" skips the query, sets 640x480 at the current
    // depth, and ends the search even when it fails.
    const ModeCase cases[] = {
        { "256x256x32 emulation", 16, true, { "ok(256,256,32,0x00000001)", "set(256,256,32,0x00000001)" }, true, "" },
        { "256x256x32", 16, true, { "ok(256,256,32,0x00000001)" }, false, "Cannot Set VideoMode" },
        { "256x256x32", 32, true, { "ok(256,256,32,0x00000001)", "set(256,256,32,0x00000001)" }, true, "" },
        { "800x600", 24, true, { "ok(800,600,24,0x00000001)", "set(800,600,24,0x00000001)" }, true, "" },
        { "640X480X16 FULLSCREEN", 16, true, { "ok(640,480,16,0x80000001)", "set(640,480,16,0x80000001)" }, true, "" },
        { "1024x768x16 fullscreen;640x480x16", 32, true,
          { "ok(1024,768,16,0x80000001)", "ok(640,480,16,0x00000001)" }, false, "Cannot Set VideoMode" },
        { "1024x768x16 fullscreen;640x480x16 emulation", 32, true,
          { "ok(1024,768,16,0x80000001)", "ok(640,480,16,0x00000001)", "set(640,480,16,0x00000001)" }, true, "" },
        { "640x480x16 sysram emulation;320x200x8 fullscreen", 32, false,
          { "ok(640,480,16,0x00000000)", "set(640,480,16,0x00000000)", "ok(320,200,8,0x80000001)" }, false, "Cannot Set VideoMode" },
        { "fullscreen", 32, true, { "ok(-1,-1,32,0x80000001)", "set(-1,-1,32,0x80000001)" }, true, "" },
        { "fullscreen sysram doublebuf", 32, true, { "ok(-1,-1,32,0xC0000000)", "set(-1,-1,32,0xC0000000)" }, true, "" },
        { "anyformat", 32, true, { "ok(-1,-1,32,0x10000001)", "set(-1,-1,32,0x10000001)" }, true, "" },
        { "nosysram", 32, true, { "ok(-1,-1,32,0x00000000)", "set(-1,-1,32,0x00000000)" }, true, "" },
        { "0x100x0x100x32", 32, true, { "ok(256,256,32,0x00000001)", "set(256,256,32,0x00000001)" }, true, "" },
        { "0400x0400x040 emulation", 8, true, { "ok(256,256,32,0x00000001)", "set(256,256,32,0x00000001)" }, true, "" },
        { ";;256x256", 32, true, { "ok(-1,-1,32,0x00000001)", "set(-1,-1,32,0x00000001)" }, true, "" },
        { "Default;320x200x8", 24, true, { "set(640,480,24,0x00000000)" }, true, "" },
        { "Default;320x200x8", 24, false, { "set(640,480,24,0x00000000)" }, false,
          "Couldn't set 640x480x24 video mode: refused\n" },
        { "320x200x8;default", 24, true, { "ok(320,200,8,0x00000001)", "set(640,480,24,0x00000000)" }, true, "" },
        { nullptr, 16, true, { "set(640,480,16,0x00000000)" }, true, "" },
        { nullptr, 16, false, { "set(640,480,16,0x00000000)" }, false, "Couldn't set 640x480x16 video mode: refused\n" },
    };
    for ( const ModeCase &c : cases ) {
        SCOPED_TRACE( c.mode != nullptr ? c.mode : "(null)" );
        // A new display for each case, so its call log starts empty.
        FakeDisplay display;
        display.depth = c.displayDepth;
        display.setSucceeds = c.setSucceeds;
        fake = &display;
        SDL_Surface *result = SetVideoModeFromString( c.mode, fakeCalls );
        EXPECT_EQ( display.calls, c.calls );
        EXPECT_EQ( result != nullptr, c.opened );
        if ( !c.opened ) {
            // Checked only on failure, because SDL keeps the text of an earlier error after a
            // success.
            EXPECT_STREQ( SDL_GetError(), c.error );
        }
        // The display dies at the end of this pass, so the pointer must not outlast it.
        fake = nullptr;
    }
}

TEST( SetVideoModeFromString, KeywordsStayInTheirAlternative ) {
    FakeDisplay display;
    // With 8 on offer, neither 16 nor 32 matches, so only an alternative with its own "emulation"
    // can be set.
    display.depth = 8;
    fake = &display;
    // Neither the first alternative's "emulation" nor the second's "fullscreen" leaks.
    EXPECT_EQ( SetVideoModeFromString( "320x200x16;320x200x32 emulation fullscreen;", fakeCalls ), &display.surface );
    const std::vector<std::string> expected = { "ok(320,200,16,0x00000001)", "ok(320,200,32,0x80000001)",
                                                "set(320,200,32,0x80000001)" };
    EXPECT_EQ( display.calls, expected );
    fake = nullptr;
}

TEST( SetVideoModeFromString, RefusesAnAlternativeTooLongForItsWorkingCopy ) {
    FakeDisplay display;
    fake = &display;
    // The first alternative is 11 + 1200 + 9 = 1220 characters long. Cut short it would still read
    // as 256x256x32, which this 32-bit display accepts, so the absence of any 256x256 call shows
    // that it was skipped whole.
    const std::string mode = "256x256x32 " + std::string( 1200, ' ' ) + "emulation;320x200x32";
    EXPECT_EQ( SetVideoModeFromString( mode.c_str(), fakeCalls ), &display.surface );
    const std::vector<std::string> expected = { "ok(320,200,32,0x00000001)", "set(320,200,32,0x00000001)" };
    EXPECT_EQ( display.calls, expected );
    fake = nullptr;
}
