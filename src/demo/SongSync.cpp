#include "demo/SongSync.h"

#include "demo/FrameClock.h"
#include "sound/SoundOutput.h"

bool OpenDemoSound( const DemoOptions &options ) {
    if ( !options.noSound ) {
        OpenSound( demoSound );
        if ( soundDeviceOpen || options.sync != SyncSource::Heard ) {
            ResumeSound();
            return false;
        }
        CloseSound();
    }
    OpenMixer( demoSound );
    return true;
}

SongSync::SongSync( Music &music, const DemoOptions &options, bool pulled )
    : music( music ), heard( options.sync == SyncSource::Heard && !pulled ), pulled( pulled ),
      avOffsetMs( options.avOffsetMs ) {}

void SongSync::Frame( const FrameClock &clock ) {
    if ( pulled ) {
        // Mixed through the sample at the frame's moment, as the capture program does: the
        // player has begun the row that sounds then.
        PullMixer( static_cast<int64_t>( clock.elapsed ) * demoSound.rate / 1000 + 1 );
    } else if ( heard ) {
        place = HeardAt( SoundNowUs(), avOffsetMs ).place;
    }
}

int SongSync::Position() {
    return heard ? place.position : music.Position();
}

int SongSync::Row() {
    return heard ? place.row : music.Row();
}
