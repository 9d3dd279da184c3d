/*
 * Checks the scene timeline frame by frame on SDL's dummy display, by reading back the pixels,
 * alphas and state that TimelineStep leaves behind. The fixture owns the surfaces, a scripted
 * song, a hand-set clock and the state carried from frame to frame. A test sets position, rows and
 * frame time, calls Step() for a frame or Tick() for a frame with a tick, then reads the result.
 * As clock and state persist between calls, the order of cases in a table matters.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "demo/FrameClock.h"
#include "demo/LastPosition.h"
#include "demo/SceneTexts.h"
#include "demo/Timeline.h"

namespace {

// A song whose position is set by the test and whose rows come from a script, one per read;
// the last row repeats once the script is used up.
class ScriptedSong : public SongCursor {
public:
    int Position() override { return position; }
    // A script needs at least one row, because with none size() - 1 wraps round and no longer
    // limits the index. With { 1, 5 } the reads give 1, 5, 5 and so on.
    int Row() override {
        const int row = rows[std::min( next, rows.size() - 1 )];
        next++;
        return row;
    }
    void Rows( std::vector<int> script ) {
        rows = std::move( script );
        next = 0;
    }

    int position = 0;
    std::vector<int> rows = { 1 };
    size_t next = 0;
};

const Uint32 logoColor = 0x00C08040;
const Uint32 marbleColor = 0x00406080;
const Uint32 tutoColor = 0x00208020;
const Uint32 yoqColor = 0x00E0A000;

// Surfaces of the run on SDL's dummy display, with pictures of one colour each and a font
// whose every cell is filled with a colour that names its character: red = code, green 0x55.
class TimelineTest : public testing::Test {
public:
    void SetUp() override {
        setenv( "SDL_VIDEODRIVER", "dummy", 1 );
        ASSERT_EQ( SDL_Init( SDL_INIT_VIDEO ), 0 );
        ASSERT_NE( SDL_SetVideoMode( 256, 256, 32, SDL_SWSURFACE ), nullptr );
        for ( Surface *surface : { &screen, &buffers[0], &buffers[1], &pictures.marble, &pictures.tuto, &pictures.yoq } ) {
            ASSERT_TRUE( surface->Create( 0, 256, 256, -1 ) );
            SDL_FillRect( surface->sdlSurface, nullptr, 0 );
        }
        ASSERT_TRUE( pictures.logo.Create( 0, 4, 4, -1 ) );
        SDL_FillRect( pictures.logo.sdlSurface, nullptr, logoColor );
        SDL_FillRect( pictures.marble.sdlSurface, nullptr, marbleColor );
        SDL_FillRect( pictures.tuto.sdlSurface, nullptr, tutoColor );
        SDL_FillRect( pictures.yoq.sdlSurface, nullptr, yoqColor );
        ASSERT_TRUE( pictures.font.Create( 0, 128, 84, -1 ) );
        // Sixteen cells to a row, beginning with the space. 'A' is code 65 and so cell 33: column
        // 1, row 2, at (8, 28), filled with 0x415500. The 96 codes make six rows, 84 lines in all.
        for ( int code = 32; code < 128; code++ ) {
            SDL_Rect cell = { static_cast<Sint16>( ( code - 32 ) % 16 * 8 ), static_cast<Sint16>( ( code - 32 ) / 16 * 14 ), 8, 14 };
            SDL_FillRect( pictures.font.sdlSurface, &cell, static_cast<Uint32>( code ) << 16 | 0x5500 );
        }
        pictures.font.SetColorKey( 0, false );
        clock.delta = 10;
        clock.elapsed = 1000;
        clock.tickCounter = 0;
        clock.tickFlag = true;
    }
    void TearDown() override {
        for ( Surface *surface : { &screen, &buffers[0], &buffers[1], &pictures.font, &pictures.logo, &pictures.marble,
                                   &pictures.tuto, &pictures.yoq } ) {
            surface->Free();
        }
        SDL_Quit();
    }

    bool Step() { return TimelineStep( song, clock, surfaces, state ); }
    // One tick: the counter moves on, so the buffers exchange roles.
    bool Tick() {
        // Nothing here lowers the flag again, so a test that wants a frame without a tick sets it
        // to false before Step().
        clock.tickCounter++;
        clock.tickFlag = true;
        return Step();
    }

    // The row length is fixed at 256, so this fits the screen, the buffers and the large pictures,
    // not the logo or the font.
    static Uint32 Pixel( const Surface &surface, int x, int y ) {
        return static_cast<const Uint32 *>( surface.sdlSurface->pixels )[y * 256 + x] & 0xFFFFFF;
    }
    // The characters drawn with the test font at (x, y), read back from their colours.
    static std::string TextAt( const Surface &surface, int x, int y, int count ) {
        std::string text;
        for ( int k = 0; k < count; k++ ) {
            // Samples the middle of each 8 x 14 cell: 0x415500 reads back as 'A'. A pixel without
            // the font's green 0x55 and blue 0 gives '?', which the tests use as the sign for no
            // text.
            const Uint32 pixel = Pixel( surface, x + 8 * k + 3, y + 7 );
            text += ( pixel & 0xFFFF ) == 0x5500 ? static_cast<char>( pixel >> 16 ) : '?';
        }
        return text;
    }
    // A result of 0 can mean that blending is switched off or that the alpha itself is 0.
    static int Alpha( const Surface &surface ) {
        return ( surface.sdlSurface->flags & SDL_SRCALPHA ) != 0 ? surface.sdlSurface->format->alpha : 0;
    }
    // Bit 0 of the counter picks the buffer: at 5, buffer 1 is current and buffer 0 previous. At 0
    // the previous index is -1 & 1, which is 1, so the pair is right there too.
    Surface &Current() { return buffers[clock.tickCounter & 1]; }
    Surface &Previous() { return buffers[( clock.tickCounter - 1 ) & 1]; }
    static bool Filled( const Surface &surface, Uint32 color ) {
        for ( int i = 0; i < 256 * 256; i++ ) {
            if ( ( static_cast<const Uint32 *>( surface.sdlSurface->pixels )[i] & 0xFFFFFF ) != color ) {
                return false;
            }
        }
        return true;
    }

    Surface screen, buffers[2];
    Pictures pictures;
    // The screen fills the first two places, so drawing meant for either can be read from the one
    // surface.
    SceneSurfaces surfaces{ screen, screen, buffers, pictures };
    ScriptedSong song;
    FrameClock clock;
    TimelineState state;
};

}  // namespace

TEST_F( TimelineTest, EndsExactlyAtTheLastPositionAndDrawsNothingOutside ) {
    SDL_FillRect( screen.sdlSurface, nullptr, 0x123456 );
    for ( int p : { -1, -32768, lastPosition + 1, 1000 } ) {
        song.position = p;
        EXPECT_FALSE( Tick() );
    }
    EXPECT_TRUE( Filled( screen, 0x123456 ) );
    EXPECT_TRUE( Filled( buffers[0], 0 ) );
    EXPECT_TRUE( Filled( buffers[1], 0 ) );
    EXPECT_EQ( state.logo.x, TimelineState().logo.x );
    EXPECT_EQ( state.closing.scroll, TimelineState().closing.scroll );
    EXPECT_EQ( Alpha( pictures.tuto ), 0 );
    EXPECT_EQ( Alpha( pictures.font ), 0 );

    // Each position gets one tick, in song order and on one shared state; the end may be reported
    // at the last one alone.
    for ( int p = 0; p <= lastPosition; p++ ) {
        SCOPED_TRACE( p );
        song.position = p;
        EXPECT_EQ( Tick(), p == lastPosition );
    }
}

TEST_F( TimelineTest, FirstFrameDrawsIntoBufferOneAndShowsIt ) {
    clock = FrameClock();
    clock.AdvanceTo( 0 );
    // Green goes into buffer 0 alone, so it can reach buffer 1 and the screen only by being copied
    // onwards. The logo lies right of the 256-pixel picture and covers none of it.
    SDL_FillRect( buffers[0].sdlSurface, nullptr, 0x00FF00 );
    song.position = 0;
    Step();
    // This is 0.05 px short of 356, the way the logo goes in 1 ms at 1 px per 20 ms.
    EXPECT_FLOAT_EQ( state.logo.x, 355.95f );
    // Buffer 1 is the current one: redrawn from buffer 0, shown on the display.
    EXPECT_TRUE( Filled( buffers[0], 0x00FF00 ) );
    EXPECT_TRUE( Filled( buffers[1], 0x00FF00 ) );
    EXPECT_TRUE( Filled( screen, 0x00FF00 ) );
}

// With the tick flag down the movement must come from delta alone. At x = 10 the 4 x 4 logo covers
// columns 10 to 13, so column 14 is still empty.
TEST_F( TimelineTest, LogoSlidesWithTheFrameTime ) {
    song.position = 1;
    state.logo.x = 11.0f;
    clock.delta = 20;   // 1 px
    clock.tickFlag = false;
    Step();
    EXPECT_FLOAT_EQ( state.logo.x, 10.0f );
    EXPECT_EQ( Pixel( Current(), 10, 0 ), logoColor );
    EXPECT_EQ( Pixel( Current(), 13, 3 ), logoColor );
    EXPECT_EQ( Pixel( Current(), 14, 0 ), 0u );
    EXPECT_EQ( Pixel( screen, 10, 0 ), logoColor );

    // Far to the left the logo stays out of the picture instead of wrapping around.
    state.logo.x = -65526.0f;
    SDL_FillRect( Previous().sdlSurface, nullptr, 0 );
    // The step moves x on to -65527. Cut to the 16 bits of an SDL_Rect coordinate that would be
    // -65527 + 65536 = 9, inside the picture.
    Step();
    EXPECT_TRUE( Filled( Current(), 0 ) );
}

TEST_F( TimelineTest, YoqZoomPulsesOnBeatRowsAndLeavesTheBuffersAlone ) {
    struct ZoomFrame {
        int position, row, delta;
        float zoom, angle;
    };
    // One state runs through the whole table. A beat row at position 3 sets the zoom back to 0.8
    // before adding 0.005 x 10, so the second frame gives 0.85 again and not 0.90. In the fourth,
    // 0.90 + 0.005 x 40 = 1.10 is held at 1.0. The last frame would reach 5.0 but stays at 4.0,
    // while the angle keeps turning.
    const ZoomFrame frames[] = {
        { 3, 0, 10, 0.85f, 0.0f },      // beat row: 0.8 + 0.05
        { 3, 0, 10, 0.85f, 0.0f },
        { 3, 1, 10, 0.90f, 0.0f },      // climbs back by 0.005 per ms
        { 4, 1, 40, 1.0f, 0.0f },       // no further than 1.0
        { 5, 1, 100, 1.1f, 5.0f },      // grows by 0.001 per ms, turns by 0.05
        { 6, 0, 100, 1.0f, 10.0f },     // shrinks on beat rows
        { 6, 2, 1000, 2.0f, 60.0f },
        { 6, 2, 1000, 3.0f, 110.0f },
        { 5, 2, 1000, 4.0f, 160.0f },   // no further than 4.0
        { 5, 2, 1000, 4.0f, 210.0f },
    };
    for ( const ZoomFrame &f : frames ) {
        SCOPED_TRACE( testing::Message() << "position " << f.position << " row " << f.row << " delta " << f.delta );
        song.position = f.position;
        song.Rows( { f.row } );
        clock.delta = f.delta;
        clock.elapsed += f.delta;
        Tick();
        EXPECT_NEAR( state.yoqZoom.zoom, f.zoom, 1e-5 );
        EXPECT_NEAR( state.yoqZoom.angle, f.angle, 1e-4 );
        EXPECT_TRUE( Filled( screen, yoqColor ) );
    }
    EXPECT_TRUE( Filled( buffers[0], 0 ) );
    EXPECT_TRUE( Filled( buffers[1], 0 ) );
}

TEST_F( TimelineTest, AlphaRampsPerScene ) {
    struct Ramp {
        int position;
        Surface Pictures::*picture;
        std::vector<int> alphas;        // after each tick
    };
    // One step of alpha takes one tick at position 7, four at 9 and two at 12 and 16, while 15
    // gains 8 a tick. Position 15 begins at 8 and not at 4 + 8, and 16 at 0 although 9 ended at 2,
    // so these scenes keep separate counters.
    const Ramp ramps[] = {
        { 7, &Pictures::yoq, { 1, 2, 3, 4 } },
        { 9, &Pictures::marble, { 0, 0, 0, 1, 1, 1, 1, 2 } },
        { 12, &Pictures::tuto, { 0, 1, 1, 2, 2, 3 } },
        { 15, &Pictures::yoq, { 8, 16, 24 } },
        { 16, &Pictures::marble, { 0, 1, 1, 2 } },
        { 18, &Pictures::tuto, { 4, 4 } },
        { 22, &Pictures::tuto, { 4 } },
    };
    for ( const Ramp &ramp : ramps ) {
        SCOPED_TRACE( ramp.position );
        song.position = ramp.position;
        for ( int alpha : ramp.alphas ) {
            Tick();
            EXPECT_EQ( Alpha( pictures.*ramp.picture ), alpha );
        }
        // Frames without a tick change nothing.
        clock.tickFlag = false;
        Step();
        EXPECT_EQ( Alpha( pictures.*ramp.picture ), ramp.alphas.back() );
    }
    // The ramps stop at their limits.
    TimelineState limits;
    // The first table has already used up ticks; a fresh state makes the counts below start from
    // zero.
    state = limits;
    const struct {
        int position, ticks;
        Surface Pictures::*picture;
        int alpha;
    } ends[] = {
        { 8, 200, &Pictures::yoq, 128 },
        { 10, 600, &Pictures::marble, 32 },
        { 13, 400, &Pictures::tuto, 150 },
        { 15, 30, &Pictures::yoq, 220 },
        { 17, 100, &Pictures::marble, 32 },
    };
    // The tick counts overshoot on purpose: 600 / 4 = 150 is held at 32, 400 / 2 = 200 at 150, and
    // 30 x 8 = 240 at 220.
    for ( const auto &end : ends ) {
        SCOPED_TRACE( end.position );
        song.position = end.position;
        for ( int i = 0; i < end.ticks; i++ ) {
            Tick();
        }
        EXPECT_EQ( Alpha( pictures.*end.picture ), end.alpha );
    }
    EXPECT_EQ( state.tutorial.fade, 300 );
    EXPECT_EQ( state.yoqText.fade, 220 );
}

TEST_F( TimelineTest, ScrollersMoveAtTicks ) {
    song.position = 7;
    // After 127 ticks the fade stands at 127 and the scroll has not moved. The 128th tick
    // completes the fade and takes off the first 2 pixels.
    for ( int i = 0; i < 127; i++ ) {
        Tick();
    }
    EXPECT_EQ( state.birthday.scroll, 1280 );   // both texts wait outside the display
    Tick();
    EXPECT_EQ( state.birthday.fade, 128 );
    EXPECT_EQ( state.birthday.scroll, 1278 );

    song.position = 15;
    song.Rows( { 0 } );
    Tick();
    EXPECT_EQ( state.yoqText.scroll, 250 );
    song.Rows( { 3 } );
    Tick();
    EXPECT_EQ( state.yoqText.scroll, 247 );

    song.position = lastPosition;
    clock.tickFlag = false;
    Step();
    EXPECT_EQ( state.closing.scroll, 256 );
    Tick();
    EXPECT_EQ( state.closing.scroll, 254 );
    EXPECT_EQ( Alpha( pictures.font ), 128 );
}

TEST_F( TimelineTest, GreetingsAdvanceAfterTheBeatRowThatFollowsOne ) {
    song.position = 10;
    struct GreetTick {
        int row;
        int index;          // greetIndex after the tick
        int drawn;          // greeting drawn at this tick, -1 none
    };
    // Beat rows are the multiples of 4 here and draw no greeting. The index moves on at a beat row
    // only if another row came since the last one: the opening row 0 leaves it at 0, and the
    // second tick on row 4 does not count again.
    const GreetTick ticks[] = {
        { 0, 0, -1 }, { 1, 0, 0 }, { 2, 0, 0 }, { 3, 0, 0 }, { 4, 1, -1 }, { 4, 1, -1 },
        { 5, 1, 1 }, { 8, 2, -1 }, { 9, 2, 2 },
    };
    for ( const GreetTick &t : ticks ) {
        SCOPED_TRACE( t.row );
        song.Rows( { t.row } );
        Tick();
        EXPECT_EQ( state.greetings.index, t.index );
        if ( t.drawn >= 0 ) {
            const std::string greeting = greetings[t.drawn];
            EXPECT_EQ( TextAt( Current(), 80, 15 * t.drawn + 10, static_cast<int>( greeting.size() ) ), greeting );
        }
    }
    // After 16 greetings the list starts again at the top.
    state.greetings.index = 16;
    song.Rows( { 1 } );
    // Index 16 has to act as 0 and draw at y = 10. Taken as it stands it would give 15 x 16 + 10 =
    // 250, too low for a 14-line character.
    Tick();
    EXPECT_EQ( TextAt( Current(), 80, 10, 9 ), greetings[0] );
}

TEST_F( TimelineTest, CreditsAndTitlesFollowTheRow ) {
    // Off the beat rows the credits follow ( row / 4 ) % 4: row 13 gives 3, and row 17 gives 4,
    // which wraps to 0. Titles use row / 4 in the same way, rows 5 and 7 giving 1.
    const struct {
        int position;
        std::vector<int> rows;          // the reads of one tick: beat test, then one per k
        int x;
        const char *text;               // null: nothing drawn
    } cases[] = {
        { 16, { 1 }, 70, credits[0] },
        { 16, { 5 }, 70, credits[1] },
        { 17, { 9 }, 70, credits[2] },
        { 17, { 13 }, 70, credits[3] },
        { 16, { 17 }, 70, credits[0] },
        { 16, { 12 }, 70, nullptr },
        // The row moves on between the reads: the one read for each k decides.
        { 16, { 1, 5, 5, 5, 5 }, 70, credits[1] },
        { 18, { 1 }, 92, titleTexts[0] },
        { 18, { 3 }, 92, titleTexts[0] },
        { 19, { 5 }, 92, titleTexts[1] },
        { 19, { 7 }, 92, titleTexts[1] },
        { 19, { 8 }, 92, nullptr },
    };
    for ( const auto &c : cases ) {
        SCOPED_TRACE( testing::Message() << "position " << c.position << " row " << c.rows[0] );
        song.position = c.position;
        song.Rows( c.rows );
        // Both buffers are emptied, as text from an earlier case could come back through the
        // feedback and be taken for this one's.
        SDL_FillRect( Previous().sdlSurface, nullptr, 0 );
        SDL_FillRect( buffers[clock.tickCounter & 1].sdlSurface, nullptr, 0 );
        Tick();
        if ( c.text != nullptr ) {
            EXPECT_EQ( TextAt( Current(), c.x, 120, static_cast<int>( strlen( c.text ) ) ), c.text );
            EXPECT_EQ( TextAt( screen, c.x, 120, static_cast<int>( strlen( c.text ) ) ), c.text );
        } else {
            EXPECT_EQ( TextAt( Current(), c.x, 120, 1 ), "?" );
        }
    }
    // The last case ran on beat row 8, so the bottom line has to stay even when the title is
    // withheld.
    EXPECT_EQ( TextAt( screen, 0, 240, 17 ), titleBottomLine );
}

// Text in a buffer would be fed into the following frames, so it has to go to the screen alone.
TEST_F( TimelineTest, ScreenTextsStayOffTheFeedback ) {
    song.position = 13;
    song.Rows( { 1 } );
    Tick();
    EXPECT_EQ( TextAt( screen, 8, 20, 30 ), tutorialText );
    EXPECT_EQ( TextAt( Current(), 8, 20, 1 ), "?" );
    // On a beat row the tutorial text is withheld.
    song.Rows( { 4 } );
    clock.tickFlag = false;
    Step();
    EXPECT_EQ( TextAt( screen, 8, 20, 1 ), "?" );
}

TEST_F( TimelineTest, LastPositionBlitsTheTutoPictureWithoutFeedback ) {
    song.position = lastPosition;
    SDL_FillRect( Previous().sdlSurface, nullptr, 0x0000FF );
    SDL_FillRect( pictures.tuto.sdlSurface, nullptr, tutoColor );
    pictures.tuto.SetAlpha( 0, false );
    // The counter is 0, so this fills buffer 0. Stepping back to -1 and ticking to 0 makes it
    // current again; a plain tick would draw into the blue buffer.
    SDL_FillRect( Current().sdlSurface, nullptr, 0x00FF00 );
    clock.tickCounter--;                // so that Tick() lands on the buffer just filled
    EXPECT_TRUE( Tick() );
    // No feedback step: the previous buffer's blue never reaches the current one.
    const Uint32 pixel = Pixel( Current(), 128, 128 );
    // The tuto picture has a blue of 0x20 itself, so the check also needs a blend faint enough to
    // round that to 0.
    EXPECT_EQ( pixel & 0xFF, 0u );
    EXPECT_NE( pixel, 0x00FF00u );      // the tuto picture was blended over it
}
