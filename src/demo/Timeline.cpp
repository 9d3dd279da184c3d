#include "demo/Timeline.h"

#include <algorithm>
#include <cmath>
#include <iterator>                             // std::size

#include "demo/FrameClock.h"
#include "demo/LastPosition.h"
#include "demo/SceneTexts.h"
#include "fx/BitmapFont.h"
#include "fx/FeedbackZoom.h"

namespace {

// Zoom and angle of the closing scroller's feedback, one wave for each position of its scene.
struct ZoomWave {
    double zoomRate, zoomDepth, zoomBase;   // zoom = sin(E * rate) * depth + base
    double angleRate, angleDepth;           // angle = sin(E * rate) * depth
};
const ZoomWave closingWaves[] = {
    { 0.0007, 0.02, 0.96, 0.003, 0.5 },
    { 0.0002, 0.08, 0.94, 0.001, 3.5 },
    { 0.0003, 0.04, 0.98, 0.002, 2.5 },
    { 0.0005, 0.12, 0.96, 0.005, 1.5 },
    { 0.0003, 0.02, 0.96, 0.002, 4.5 },
};

// One step of the timeline: the frame's inputs and the drawing operations the scenes share.
class Scene {
public:
    Scene( SongCursor &song, const FrameClock &clock, SceneSurfaces &surfaces, int step )
        : song( song ), clock( clock ), screen( surfaces.screen ), zoomTarget( surfaces.zoomTarget ),
          pictures( surfaces.pictures ), elapsedMs( static_cast<double>( clock.elapsed ) ), step( step ),
          current( surfaces.buffers[clock.tickCounter & 1] ),
          previous( surfaces.buffers[( clock.tickCounter - 1 ) & 1] ) {}

    bool Tick() const { return clock.tickFlag; }
    // The row is read afresh: the audio thread moves it while the step runs.
    bool BeatRow() const { return ( song.Row() & 3 ) == 0; }
    int Row() const { return song.Row(); }
    double Delta() const { return clock.delta; }

    // The current buffer redrawn from the previous one.
    void Feedback( double zoom, double angle, double dx, double dy ) {
        FeedbackZoom( current.sdlSurface, zoom, angle, previous.sdlSurface, static_cast<float>( dx ),
                      static_cast<float>( dy ) );
    }
    void Text( Surface &target, int x, int y, const char *text ) {
        DrawText( target.sdlSurface, x, y, text, pictures.font.sdlSurface );
    }
    void ShowCurrent() { current.Blit( screen, 0, 0 ); }

    SongCursor &song;
    const FrameClock &clock;
    Surface &screen;
    Surface &zoomTarget;
    Pictures &pictures;
    const double elapsedMs;     // since the first frame
    const int step;             // song positions since the first of the scene's range
    Surface &current;           // drawn at this tick
    Surface &previous;          // drawn at the tick before
};

// A blit position in SDL's 16-bit range; far-off positions stay far off instead of wrapping.
Sint16 ClampToSint16( double x ) {
    return static_cast<Sint16>( std::clamp( std::trunc( x ), -32768.0, 32767.0 ) );
}

// Draws the text of the row's group of four rows, texts[(row / 4) mod count], count a power of
// two. The row is read afresh for every candidate, on purpose: the audio thread may move it
// between the reads, and then a frame draws two texts or none, as the demo always has. One
// read turned into an index would change those frames.
template <int count>
void RowText( Scene &scene, int x, int y, const char *const ( &texts )[count] ) {
    static_assert( ( count & ( count - 1 ) ) == 0, "the row picks the text by a mask" );
    for ( int k = 0; k < count; k++ ) {
        if ( ( ( scene.Row() >> 2 ) & ( count - 1 ) ) == k ) {
            scene.Text( scene.current, x, y, texts[k] );
        }
    }
}

void LogoScene( Scene &scene, TimelineState &state ) {
    float &x = state.logo.x;
    x = static_cast<float>( x - scene.Delta() * 0.05 );
    scene.Feedback( 2.0, std::sin( scene.elapsedMs * 0.002 ) * 2.5 + 20, 0, 0 );
    scene.pictures.logo.Blit( scene.current, ClampToSint16( x ), 0 );
    scene.ShowCurrent();
}

// The display redrawn straight from the yoq picture, shifted by dx source pixels.
void DrawYoqZoom( Scene &scene, const TimelineState::YoqZoom &yoq, double dx ) {
    Surface &target = scene.zoomTarget;
    FeedbackZoom( target.sdlSurface, yoq.zoom, yoq.angle, scene.pictures.yoq.sdlSurface, static_cast<float>( dx ), 0 );
    if ( &target != &scene.screen ) {
        target.Blit( scene.screen, 0, 0 );
    }
}

// The zoom jumps to 0.8 on beat rows and climbs back to 1; the picture holds still in the
// scene's first position and drifts with the run time from the second on.
void YoqPulseScene( Scene &scene, TimelineState &state ) {
    TimelineState::YoqZoom &yoq = state.yoqZoom;
    const double z = scene.BeatRow() ? 0.8 : yoq.zoom;
    yoq.zoom = std::min( static_cast<float>( z + scene.Delta() * 0.005 ), 1.0f );
    DrawYoqZoom( scene, yoq, scene.step == 0 ? 0 : scene.elapsedMs * 0.1 );
}

// The picture turns and shrinks away, up to zoom 4, drawn back a little on beat rows.
void YoqSpinScene( Scene &scene, TimelineState &state ) {
    TimelineState::YoqZoom &yoq = state.yoqZoom;
    const double z = scene.BeatRow() ? yoq.zoom - scene.Delta() * 0.002 : yoq.zoom;
    yoq.angle = static_cast<float>( yoq.angle + scene.Delta() * 0.05 );
    yoq.zoom = std::min( static_cast<float>( z + scene.Delta() * 0.001 ), 4.0f );
    DrawYoqZoom( scene, yoq, scene.elapsedMs * 0.1 );
}

void BirthdayScene( Scene &scene, TimelineState &state ) {
    TimelineState::Birthday &birthday = state.birthday;
    Surface &yoq = scene.pictures.yoq;
    if ( scene.Tick() ) {
        birthday.fade = std::min( birthday.fade + 1, 128 );
        yoq.SetAlpha( birthday.fade, false );
        scene.Feedback( 0.9, 0, std::sin( scene.elapsedMs * 0.0033 ) * 0.2, std::sin( scene.elapsedMs * 0.0013 ) * 0.2 );
        if ( !scene.BeatRow() ) {
            yoq.Blit( scene.current, 0, 0 );
        }
        if ( birthday.fade == 128 ) {
            birthday.scroll -= 2;
        }
    }
    scene.ShowCurrent();
    scene.Text( scene.screen, birthday.scroll - 1024, 120, birthdayTexts[0] );
    scene.Text( scene.screen, 1024 - birthday.scroll, 130, birthdayTexts[1] );
}

void GreetingsScene( Scene &scene, TimelineState &state ) {
    TimelineState::Greetings &greeting = state.greetings;
    Surface &marble = scene.pictures.marble;
    if ( scene.Tick() ) {
        greeting.fade = std::min( greeting.fade + 1, 128 );
        marble.SetAlpha( greeting.fade / 4, false );
        scene.Feedback( std::sin( scene.elapsedMs * 0.0002 ) * 0.04 + 0.94, std::sin( scene.elapsedMs * 0.001 ) * 1.5, 0, 0 );
        marble.Blit( scene.current, 0, 0 );
        if ( scene.BeatRow() ) {
            if ( greeting.shown ) {
                greeting.index++;
            }
            greeting.shown = false;
        } else {
            greeting.shown = true;
            const int i = greeting.index % 16;
            scene.Text( scene.current, 80, 15 * i + 10, greetings[i] );
        }
    }
    scene.ShowCurrent();
}

// The tutorial and the yoq text share their feedback.
void TutorialFeedback( Scene &scene ) {
    scene.Feedback( std::sin( scene.elapsedMs * 0.008 ) * 0.04 + 1.12, std::sin( scene.elapsedMs * 0.003 ) * 12.5, 0, 0 );
}

void TutorialScene( Scene &scene, TimelineState &state ) {
    TimelineState::Tutorial &tutorial = state.tutorial;
    Surface &tuto = scene.pictures.tuto;
    if ( scene.Tick() ) {
        tutorial.fade = std::min( tutorial.fade + 1, 300 );
        tuto.SetAlpha( tutorial.fade / 2, false );
        TutorialFeedback( scene );
        tuto.Blit( scene.current, 0, 0 );
    }
    scene.ShowCurrent();
    if ( !scene.BeatRow() ) {
        scene.Text( scene.screen, 8, 20, tutorialText );
    }
}

void YoqTextScene( Scene &scene, TimelineState &state ) {
    TimelineState::YoqText &text = state.yoqText;
    Surface &yoq = scene.pictures.yoq;
    if ( scene.Tick() ) {
        text.fade = std::min( text.fade + 8, 220 );
        yoq.SetAlpha( text.fade, false );
        TutorialFeedback( scene );
        yoq.Blit( scene.current, 0, 0 );
        if ( scene.BeatRow() ) {
            text.scroll -= 3;
        }
        text.scroll -= 3;
    }
    scene.ShowCurrent();
    scene.Text( scene.screen, text.scroll, 20, yoqText );
}

void CreditsScene( Scene &scene, TimelineState &state ) {
    TimelineState::Credits &roll = state.credits;
    Surface &marble = scene.pictures.marble;
    if ( scene.Tick() ) {
        roll.fade = std::min( roll.fade + 1, 64 );
        marble.SetAlpha( roll.fade / 2, false );
        scene.Feedback( std::sin( scene.elapsedMs * 0.002 ) * 0.02 + 0.96, std::sin( scene.elapsedMs * 0.001 ) * 1.5,
                        std::sin( scene.elapsedMs * 0.003 ) * 0.5, 0 );
        marble.Blit( scene.current, 0, 0 );
        if ( !scene.BeatRow() ) {
            RowText( scene, 70, 120, credits );
        }
    }
    scene.ShowCurrent();
}

void TitleScene( Scene &scene, TimelineState & ) {
    Surface &tuto = scene.pictures.tuto;
    if ( scene.Tick() ) {
        tuto.SetAlpha( 4, false );
        scene.Feedback( std::sin( scene.elapsedMs * 0.0007 ) * 0.08 + 0.96, std::sin( scene.elapsedMs * 0.003 ) * 8.5,
                        std::sin( scene.elapsedMs * 0.003 ) * 0.5, 0 );
        tuto.Blit( scene.current, 0, 0 );
        if ( !scene.BeatRow() ) {
            RowText( scene, 92, 120, titleTexts );
        }
    }
    scene.ShowCurrent();
    scene.Text( scene.screen, 0, 240, titleBottomLine );
}

// The closing scroller over the tuto picture; the feedback follows wave, or there is none.
void ClosingScroller( Scene &scene, TimelineState::Closing &closing, const ZoomWave *wave ) {
    Surface &tuto = scene.pictures.tuto;
    if ( scene.Tick() ) {
        tuto.SetAlpha( 4, false );
        if ( wave != nullptr ) {
            scene.Feedback( std::sin( scene.elapsedMs * wave->zoomRate ) * wave->zoomDepth + wave->zoomBase,
                            std::sin( scene.elapsedMs * wave->angleRate ) * wave->angleDepth,
                            std::sin( scene.elapsedMs * 0.003 ) * 0.5, 0 );
        }
        tuto.Blit( scene.current, 0, 0 );
        closing.scroll -= 2;
    }
    scene.ShowCurrent();
    // From here on every glyph is blended at half strength.
    scene.pictures.font.SetAlpha( 128, false );
    scene.Text( scene.screen, closing.scroll, 210, closingScroller );
}

void ClosingScene( Scene &scene, TimelineState &state ) {
    ClosingScroller( scene, state.closing, &closingWaves[scene.step] );
}

// The last position: the scroller once more, without a feedback step, and the run ends.
void EndScene( Scene &scene, TimelineState &state ) {
    ClosingScroller( scene, state.closing, nullptr );
}

typedef void ( *SceneDraw )( Scene &scene, TimelineState &state );

struct SceneRange {
    int         first, last;            // song positions, both drawn
    SceneDraw   draw;
};

// The scenes in song order: the one place that says which song position shows what.
constexpr SceneRange sceneTable[] = {
    { 0, 2, LogoScene },
    { 3, 4, YoqPulseScene },
    { 5, 6, YoqSpinScene },
    { 7, 8, BirthdayScene },
    { 9, 11, GreetingsScene },
    { 12, 14, TutorialScene },
    { 15, 15, YoqTextScene },
    { 16, 17, CreditsScene },
    { 18, 19, TitleScene },
    { 20, 24, ClosingScene },
    { lastPosition, lastPosition, EndScene },
};

// The ranges follow each other from position 0 to the last without a gap, the last position
// alone in its range, and the closing scene has a wave for each of its positions.
constexpr bool SceneTableIsWhole() {
    int next = 0;
    for ( const SceneRange &range : sceneTable ) {
        if ( range.first != next || range.last < range.first ) {
            return false;
        }
        if ( range.draw == ClosingScene && range.last - range.first + 1 != static_cast<int>( std::size( closingWaves ) ) ) {
            return false;
        }
        next = range.last + 1;
    }
    const SceneRange &end = sceneTable[std::size( sceneTable ) - 1];
    return end.first == lastPosition && end.last == lastPosition;
}
static_assert( SceneTableIsWhole(), "the scene table must cover positions 0 to lastPosition, one wave a closing position" );

}  // namespace

TimelineState timelineState;

bool TimelineStep( SongCursor &song, const FrameClock &clock, SceneSurfaces &surfaces, TimelineState &state ) {
    const int p = song.Position();
    for ( const SceneRange &range : sceneTable ) {
        if ( p >= range.first && p <= range.last ) {
            Scene scene( song, clock, surfaces, p - range.first );
            range.draw( scene, state );
        }
    }
    return p == lastPosition;
}

bool IsZoomSurface( const SDL_Surface *surface ) {
    return surface != nullptr && surface->w == 256 && surface->h == 256 && surface->format->BitsPerPixel == 32 &&
           surface->pitch == 1024 && surface->pixels != nullptr && !SDL_MUSTLOCK( surface );
}
