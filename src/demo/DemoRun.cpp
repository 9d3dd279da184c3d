#include "demo/DemoRun.h"

#include "base/Text.h"
#include "demo/DataMembers.h"
#include "diag/Error.h"
#include "fx/FeedbackZoom.h"

namespace {

// How a picture is set up after loading: converted to the display's format, then given its
// alpha (0: left without) and colour key 0 (black transparent), in this order.
struct PictureSetup {
    Surface Pictures::*picture;
    const char *member;                 // in the archive
    int alpha;
    bool keyed;
    bool keyRle;
};

const PictureSetup pictureTable[] = {
    { &Pictures::font,   dataMember::font,   0,   true,  false },
    { &Pictures::logo,   dataMember::logo,   64,  false, false },
    { &Pictures::small,  dataMember::small,  128, true,  true },
    { &Pictures::marble, dataMember::marble, 128, false, false },
    { &Pictures::tuto,   dataMember::tuto,   128, false, false },
    { &Pictures::yoq,    dataMember::yoq,    8,   false, false },
};

const int bufferSize = 256;             // px, both sides
const Sint16 overlayX = 192;            // px, top-left corner of the small picture
const Sint16 overlayY = 192;
const char *const zoomRequirement = "256x256 pixels at 32 bits per pixel, rows 1024 bytes apart";

// The resource name of an archive member, "zip:data.pak,data/...".
void NameMember( Text &name, const char *member ) {
    name.Format( "zip:%s,%s", dataArchive, member );
}

}  // namespace

const char *const demoModeString = "256x256x32 emulation";

void StartRun( DemoRun &run, Surface &screen ) {
    Text musicName;
    NameMember( musicName, dataMember::music );
    run.music.Load( musicName.c_str() );
    run.music.Start();
    LoadPictures( run );
    CreateBuffers( run, screen );
    InitJitterTable();
}

void LoadPictures( DemoRun &run ) {
    for ( const PictureSetup &setup : pictureTable ) {
        Surface &picture = run.pictures.*setup.picture;
        Text resourceName;
        NameMember( resourceName, setup.member );
        picture.Load( resourceName.c_str() );
        picture.Convert( nullptr, 0 );
        if ( setup.alpha != 0 ) {
            picture.SetAlpha( setup.alpha, false );
        }
        if ( setup.keyed ) {
            picture.SetColorKey( 0, setup.keyRle );
        }
    }
}

void CreateBuffers( DemoRun &run, Surface &screen ) {
    run.buffers[0].Create( 0, bufferSize, bufferSize, -1 );
    run.buffers[1].Create( 0, bufferSize, bufferSize, -1 );
    // The rotozoom reads and writes whole rows of 32-bit pixels with no bounds test.
    if ( !IsZoomSurface( run.buffers[0].sdlSurface ) || !IsZoomSurface( run.buffers[1].sdlSurface ) ) {
        throw Error( "Cannot make the feedback buffers: the display must offer %s", zoomRequirement );
    }
    if ( !IsZoomSurface( run.pictures.yoq.sdlSurface ) ) {
        Text yoqName;
        NameMember( yoqName, dataMember::yoq );
        throw Error( "Cannot use picture '%s': it must be %s", yoqName.c_str(), zoomRequirement );
    }
    if ( !IsZoomSurface( screen.sdlSurface ) ) {
        run.zoomBuffer.Create( 0, bufferSize, bufferSize, -1 );
    }
}

bool DrawFrame( DemoRun &run, Surface &screen, SongCursor &song, const FrameClock &clock ) {
    Surface &zoomTarget = run.zoomBuffer.sdlSurface != nullptr ? run.zoomBuffer : screen;
    SceneSurfaces surfaces{ screen, zoomTarget, run.buffers, run.pictures };
    const bool lastScene = TimelineStep( song, clock, surfaces, timelineState );
    run.pictures.small.Blit( screen, overlayX, overlayY );
    return lastScene;
}
