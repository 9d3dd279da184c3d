#include "demo/Timeline.h"

#include <algorithm>
#include <cmath>

#include "demo/FrameClock.h"
#include "demo/SceneTexts.h"
#include "fx/BitmapFont.h"
#include "fx/FeedbackZoom.h"

namespace {

const int lastPosition = 25;

// Zoom and angle of the closing scroller's feedback, positions 20 to 24.
struct ZoomWave {
    double zoomRate, zoomDepth, zoomBase;   // zoom = sin(E * rate) * depth + base
    double angleRate, angleDepth;           // angle = sin(E * rate) * depth
};
const ZoomWave closingWaves[5] = {
    { 0.0007, 0.02, 0.96, 0.003, 0.5 },
    { 0.0002, 0.08, 0.94, 0.001, 3.5 },
    { 0.0003, 0.04, 0.98, 0.002, 2.5 },
    { 0.0005, 0.12, 0.96, 0.005, 1.5 },
    { 0.0003, 0.02, 0.96, 0.002, 4.5 },
};

// One step of the timeline: the frame's inputs and the drawing operations the scenes share.
class Scene {
public:
    Scene( SongCursor &song, const FrameClock &clock, SceneSurfaces &surfaces )
        : song( song ), clock( clock ), s( surfaces ), e( static_cast<double>( clock.elapsed ) ),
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
        DrawText( target.sdlSurface, x, y, text, s.font.sdlSurface );
    }
    void ShowCurrent() { current.Blit( s.screen, 0, 0 ); }

    SongCursor &song;
    const FrameClock &clock;
    SceneSurfaces &s;
    const double e;         // ms since the first frame
    Surface &current;       // drawn at this tick
    Surface &previous;      // drawn at the tick before
};

// A blit position in SDL's 16-bit range; far-off positions stay far off instead of wrapping.
Sint16 ClampToSint16( double x ) {
    return static_cast<Sint16>( std::clamp( std::trunc( x ), -32768.0, 32767.0 ) );
}

void LogoScene( Scene &scene, TimelineState &state ) {
    state.logoX = static_cast<float>( state.logoX - scene.Delta() * 0.05 );
    scene.Feedback( 2.0, std::sin( scene.e * 0.002 ) * 2.5 + 20, 0, 0 );
    scene.s.logo.Blit( scene.current, ClampToSint16( state.logoX ), 0 );
    scene.ShowCurrent();
}

void YoqZoomScene( Scene &scene, TimelineState &state, int p ) {
    if ( p <= 4 ) {
        const double z = scene.BeatRow() ? 0.8 : state.zoom3;
        state.zoom3 = static_cast<float>( z + scene.Delta() * 0.005 );
        state.zoom3 = std::min( state.zoom3, 1.0f );
    } else {
        const double z = scene.BeatRow() ? state.zoom3 - scene.Delta() * 0.002 : state.zoom3;
        state.angle3 = static_cast<float>( state.angle3 + scene.Delta() * 0.05 );
        state.zoom3 = static_cast<float>( z + scene.Delta() * 0.001 );
        state.zoom3 = std::min( state.zoom3, 4.0f );
    }
    const double dx = p == 3 ? 0 : scene.e * 0.1;
    Surface &target = scene.s.zoomTarget;
    FeedbackZoom( target.sdlSurface, state.zoom3, state.angle3, scene.s.yoq.sdlSurface, static_cast<float>( dx ), 0 );
    if ( &target != &scene.s.screen ) {
        target.Blit( scene.s.screen, 0, 0 );
    }
}

void BirthdayScene( Scene &scene, TimelineState &state ) {
    if ( scene.Tick() ) {
        state.fade7 = std::min( state.fade7 + 1, 128 );
        scene.s.yoq.SetAlpha( state.fade7, false );
        scene.Feedback( 0.9, 0, std::sin( scene.e * 0.0033 ) * 0.2, std::sin( scene.e * 0.0013 ) * 0.2 );
        if ( !scene.BeatRow() ) {
            scene.s.yoq.Blit( scene.current, 0, 0 );
        }
        if ( state.fade7 == 128 ) {
            state.scroll7 -= 2;
        }
    }
    scene.ShowCurrent();
    scene.Text( scene.s.screen, state.scroll7 - 1024, 120, birthdayTexts[0] );
    scene.Text( scene.s.screen, 1024 - state.scroll7, 130, birthdayTexts[1] );
}

void GreetingsScene( Scene &scene, TimelineState &state ) {
    if ( scene.Tick() ) {
        state.fade9 = std::min( state.fade9 + 1, 128 );
        scene.s.marble.SetAlpha( state.fade9 / 4, false );
        scene.Feedback( std::sin( scene.e * 0.0002 ) * 0.04 + 0.94, std::sin( scene.e * 0.001 ) * 1.5, 0, 0 );
        scene.s.marble.Blit( scene.current, 0, 0 );
        if ( scene.BeatRow() ) {
            if ( state.greetShown ) {
                state.greetIndex++;
            }
            state.greetShown = false;
        } else {
            state.greetShown = true;
            const int i = state.greetIndex % 16;
            scene.Text( scene.current, 80, 15 * i + 10, greetings[i] );
        }
    }
    scene.ShowCurrent();
}

// Positions 12-15 share their feedback.
void TutorialFeedback( Scene &scene ) {
    scene.Feedback( std::sin( scene.e * 0.008 ) * 0.04 + 1.12, std::sin( scene.e * 0.003 ) * 12.5, 0, 0 );
}

void TutorialScene( Scene &scene, TimelineState &state ) {
    if ( scene.Tick() ) {
        state.fade12 = std::min( state.fade12 + 1, 300 );
        scene.s.tuto.SetAlpha( state.fade12 / 2, false );
        TutorialFeedback( scene );
        scene.s.tuto.Blit( scene.current, 0, 0 );
    }
    scene.ShowCurrent();
    if ( !scene.BeatRow() ) {
        scene.Text( scene.s.screen, 8, 20, tutorialText );
    }
}

void YoqTextScene( Scene &scene, TimelineState &state ) {
    if ( scene.Tick() ) {
        state.fade15 = std::min( state.fade15 + 8, 220 );
        scene.s.yoq.SetAlpha( state.fade15, false );
        TutorialFeedback( scene );
        scene.s.yoq.Blit( scene.current, 0, 0 );
        if ( scene.BeatRow() ) {
            state.scroll15 -= 3;
        }
        state.scroll15 -= 3;
    }
    scene.ShowCurrent();
    scene.Text( scene.s.screen, state.scroll15, 20, yoqText );
}

void CreditsScene( Scene &scene, TimelineState &state ) {
    if ( scene.Tick() ) {
        state.fade16 = std::min( state.fade16 + 1, 64 );
        scene.s.marble.SetAlpha( state.fade16 / 2, false );
        scene.Feedback( std::sin( scene.e * 0.002 ) * 0.02 + 0.96, std::sin( scene.e * 0.001 ) * 1.5,
                        std::sin( scene.e * 0.003 ) * 0.5, 0 );
        scene.s.marble.Blit( scene.current, 0, 0 );
        if ( !scene.BeatRow() ) {
            for ( int k = 0; k < 4; k++ ) {
                if ( ( ( scene.Row() >> 2 ) & 3 ) == k ) {
                    scene.Text( scene.current, 70, 120, credits[k] );
                }
            }
        }
    }
    scene.ShowCurrent();
}

void TitleScene( Scene &scene ) {
    if ( scene.Tick() ) {
        scene.s.tuto.SetAlpha( 4, false );
        scene.Feedback( std::sin( scene.e * 0.0007 ) * 0.08 + 0.96, std::sin( scene.e * 0.003 ) * 8.5,
                        std::sin( scene.e * 0.003 ) * 0.5, 0 );
        scene.s.tuto.Blit( scene.current, 0, 0 );
        if ( !scene.BeatRow() ) {
            for ( int k = 0; k < 2; k++ ) {
                if ( ( ( scene.Row() >> 2 ) & 1 ) == k ) {
                    scene.Text( scene.current, 92, 120, titleTexts[k] );
                }
            }
        }
    }
    scene.ShowCurrent();
    scene.Text( scene.s.screen, 0, 240, titleBottomLine );
}

void ClosingScene( Scene &scene, TimelineState &state, int p ) {
    if ( scene.Tick() ) {
        scene.s.tuto.SetAlpha( 4, false );
        if ( p < lastPosition ) {
            const ZoomWave &wave = closingWaves[p - 20];
            scene.Feedback( std::sin( scene.e * wave.zoomRate ) * wave.zoomDepth + wave.zoomBase,
                            std::sin( scene.e * wave.angleRate ) * wave.angleDepth,
                            std::sin( scene.e * 0.003 ) * 0.5, 0 );
        }
        scene.s.tuto.Blit( scene.current, 0, 0 );
        state.scroll20 -= 2;
    }
    scene.ShowCurrent();
    // From here on every glyph is blended at half strength.
    scene.s.font.SetAlpha( 128, false );
    scene.Text( scene.s.screen, state.scroll20, 210, closingScroller );
}

}  // namespace

TimelineState timelineState;

bool TimelineStep( SongCursor &song, const FrameClock &clock, SceneSurfaces &surfaces, TimelineState &state ) {
    const int p = song.Position();
    Scene scene( song, clock, surfaces );
    if ( p >= 0 && p <= 2 ) {
        LogoScene( scene, state );
    } else if ( p <= 6 && p >= 3 ) {
        YoqZoomScene( scene, state, p );
    } else if ( p >= 7 && p <= 8 ) {
        BirthdayScene( scene, state );
    } else if ( p >= 9 && p <= 11 ) {
        GreetingsScene( scene, state );
    } else if ( p >= 12 && p <= 14 ) {
        TutorialScene( scene, state );
    } else if ( p == 15 ) {
        YoqTextScene( scene, state );
    } else if ( p >= 16 && p <= 17 ) {
        CreditsScene( scene, state );
    } else if ( p >= 18 && p <= 19 ) {
        TitleScene( scene );
    } else if ( p >= 20 && p <= lastPosition ) {
        ClosingScene( scene, state, p );
    }
    return p == lastPosition;
}

bool IsZoomSurface( const SDL_Surface *surface ) {
    return surface != nullptr && surface->w == 256 && surface->h == 256 && surface->format->BitsPerPixel == 32 &&
           surface->pitch == 1024 && surface->pixels != nullptr && !SDL_MUSTLOCK( surface );
}
