#include "demo/DemoRun.h"

#include "diag/Error.h"
#include "fx/FeedbackZoom.h"

namespace {

// How a picture is set up after loading: converted to the display's format, then given its
// alpha (0: left without) and colour key 0 (black transparent), in this order.
struct PictureSetup {
    Surface DemoRun::*picture;
    const char *resourceName;
    int alpha;
    bool keyed;
    bool keyRle;
};

const char *const yoqName = "zip:data.pak,data/yoq.bmp";

const PictureSetup pictureTable[] = {
    { &DemoRun::font,   "zip:data.pak,data/font.bmp",    0,   true,  false },
    { &DemoRun::logo,   "zip:data.pak,data/vorlant.bmp", 64,  false, false },
    { &DemoRun::small,  "zip:data.pak,data/small.bmp",   128, true,  true },
    { &DemoRun::marble, "zip:data.pak,data/marble.bmp",  128, false, false },
    { &DemoRun::tuto,   "zip:data.pak,data/tuto.bmp",    128, false, false },
    { &DemoRun::yoq,    yoqName,                         8,   false, false },
};

const int bufferSize = 256;             // px, both sides
const Sint16 overlayX = 192;            // px, top-left corner of the small picture
const Sint16 overlayY = 192;
const char *const zoomRequirement = "256x256 pixels at 32 bits per pixel, rows 1024 bytes apart";

}  // namespace

const char *const demoModeString = "256x256x32 emulation";
const char *const demoMusicName = "zip:data.pak,data/zik.xm";

void StartRun( DemoRun &run, Surface &screen ) {
    run.music.Load( demoMusicName );
    run.music.Start();
    LoadPictures( run );
    CreateBuffers( run, screen );
    InitJitterTable();
}

void LoadPictures( DemoRun &run ) {
    for ( const PictureSetup &setup : pictureTable ) {
        Surface &picture = run.*setup.picture;
        picture.Load( setup.resourceName );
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
    if ( !IsZoomSurface( run.yoq.sdlSurface ) ) {
        throw Error( "Cannot use picture '%s': it must be %s", yoqName, zoomRequirement );
    }
    if ( !IsZoomSurface( screen.sdlSurface ) ) {
        run.zoomBuffer.Create( 0, bufferSize, bufferSize, -1 );
    }
}

bool DrawFrame( DemoRun &run, Surface &screen, SongCursor &song, const FrameClock &clock ) {
    Surface &zoomTarget = run.zoomBuffer.sdlSurface != nullptr ? run.zoomBuffer : screen;
    SceneSurfaces surfaces{ screen, zoomTarget, run.buffers, run.font, run.logo, run.marble, run.tuto, run.yoq };
    const bool lastScene = TimelineStep( song, clock, surfaces, timelineState );
    run.small.Blit( screen, overlayX, overlayY );
    return lastScene;
}
