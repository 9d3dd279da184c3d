// The run's objects and the start-up and frame steps that every program showing the demo shares.
#pragma once

#include "demo/Pictures.h"
#include "demo/Timeline.h"
#include "gfx/Surface.h"
#include "sound/Music.h"

struct FrameClock;

// Owned from start-up to shutdown. Members are destroyed in reverse order of declaration: the
// pictures, then buffer 1, buffer 0, then the music player, which stops and frees its module if
// shutdown has not.
struct DemoRun {
    Music       music;                  // the module; its position and row drive the scenes
    Surface     buffers[2];             // the feedback buffers, 256x256 in the display's format
    Surface     zoomBuffer;             // only when the display cannot take the rotozoom directly
    Pictures    pictures;
};

// The display mode of every program showing the demo.
extern const char *const demoModeString;

// The run made ready once the display and the sound are open: the music loaded and started
// before any picture, the pictures, the feedback buffers, the jitter table. Throws Error.
void    StartRun( DemoRun &run, Surface &screen );
// The six pictures loaded and set up in order; throws Error for a picture that cannot be read.
void    LoadPictures( DemoRun &run );
// The two feedback buffers, and the check that the rotozoom can work on them, on the yoq picture
// and on the display; throws Error when it cannot.
void    CreateBuffers( DemoRun &run, Surface &screen );
// One frame's drawing onto screen: the scene of the song's position, then the corner overlay.
// True when the song has reached its last scene.
bool    DrawFrame( DemoRun &run, Surface &screen, SongCursor &song, const FrameClock &clock );

// The song position and row of the run's music.
class MusicCursor : public SongCursor {
public:
    explicit    MusicCursor( Music &music ) : music( music ) {}
    int         Position() override { return music.Position(); }
    int         Row() override { return music.Row(); }

private:
    Music &     music;
};
