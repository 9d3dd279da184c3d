// Where the scenes' song place comes from, as the options ask: the position the mixer has
// reached (the default), the sound heard at each frame, or, with no sound device, the music
// mixed silently on the frame clock.
#pragma once

#include "demo/Options.h"
#include "demo/Timeline.h"
#include "sound/Music.h"
#include "sound/SongSpans.h"

struct FrameClock;

// The device and the mixer opened and the device started. With --no-sound, and with --sync heard
// when the device does not open, the mixer alone: the frames pull it. True in that case.
bool    OpenDemoSound( const DemoOptions &options );

class SongSync : public SongCursor {
public:
                SongSync( Music &music, const DemoOptions &options, bool pulled );
    // Once a frame, after the clock's step: the silent music mixed up to the frame's moment, or
    // the place heard now taken for the whole frame.
    void        Frame( const FrameClock &clock );
    int         Position() override;
    int         Row() override;

private:
    Music &     music;
    bool        heard;                  // the frames show the place heard, from the device's clock
    bool        pulled;                 // the frames mix the music themselves, silently
    int         avOffsetMs;             // extra output latency, ms
    SongPlace   place;                  // heard at this frame
};
