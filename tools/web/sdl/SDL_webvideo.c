/* SDL 1.2 video driver for the browser: the screen is a plain software surface, SDL's own
   blitters draw into it, and every update copies it to the page's canvas (Module.canvas), tells
   the page (Module.onDemoFrame) and waits for the browser's next animation frame: the program's
   own frame loop runs unchanged, suspended there by Asyncify while the browser draws, plays the
   sound and delivers the keys (keydown and keyup of the page). SDL_Quit tells the page
   (Module.onDemoEnd). */
#include "SDL_config.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include "SDL_video.h"
#include "SDL_mouse.h"
#include "SDL_sysvideo.h"
#include "SDL_pixels_c.h"
#include "SDL_events_c.h"

#define _THIS SDL_VideoDevice *this

struct SDL_PrivateVideoData {
    void *buffer;   /* the screen's pixels, XRGB8888 */
    Uint8 *rgba;    /* the canvas's copy, RGBA bytes */
};

/* Suspends the program until the browser's next animation frame. */
EM_ASYNC_JS(void, WaitForAnimationFrame, (void), {
    await new Promise(function (resolve) { requestAnimationFrame(resolve); });
});

static SDLKey KeyFromCode(unsigned long code)
{
    if (code >= 'A' && code <= 'Z') return (SDLKey)(SDLK_a + (code - 'A'));
    if (code >= '0' && code <= '9') return (SDLKey)(SDLK_0 + (code - '0'));
    if (code >= 112 && code <= 126) return (SDLKey)(SDLK_F1 + (code - 112));
    switch (code) {
        case 27: return SDLK_ESCAPE;
        case 13: return SDLK_RETURN;
        case 32: return SDLK_SPACE;
        case 8: return SDLK_BACKSPACE;
        case 9: return SDLK_TAB;
        case 37: return SDLK_LEFT;
        case 38: return SDLK_UP;
        case 39: return SDLK_RIGHT;
        case 40: return SDLK_DOWN;
        default: return SDLK_UNKNOWN;
    }
}

static EM_BOOL KeyEvent(int type, const EmscriptenKeyboardEvent *event, void *data)
{
    SDL_keysym keysym;
    (void)data;
    SDL_memset(&keysym, 0, sizeof(keysym));
    keysym.sym = KeyFromCode(event->keyCode);
    if (keysym.sym == SDLK_UNKNOWN) {
        return EM_FALSE;
    }
    keysym.scancode = (Uint8)event->keyCode;
    if (type == EMSCRIPTEN_EVENT_KEYDOWN && !event->repeat) {
        SDL_PrivateKeyboard(SDL_PRESSED, &keysym);
    } else if (type == EMSCRIPTEN_EVENT_KEYUP) {
        SDL_PrivateKeyboard(SDL_RELEASED, &keysym);
    }
    /* Escape and the function keys are the demo's, not the browser's (F1 would open help);
       F11 stays the browser's fullscreen key, over the page that scales the picture. */
    return keysym.sym == SDLK_ESCAPE || (keysym.sym >= SDLK_F1 && keysym.sym <= SDLK_F12 && keysym.sym != SDLK_F11);
}

static int WEB_VideoInit(_THIS, SDL_PixelFormat *vformat)
{
    vformat->BitsPerPixel = 32;
    vformat->BytesPerPixel = 4;
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, NULL, 1, KeyEvent);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, NULL, 1, KeyEvent);
    return 0;
}

static SDL_Rect **WEB_ListModes(_THIS, SDL_PixelFormat *format, Uint32 flags)
{
    (void)this; (void)format; (void)flags;
    return (SDL_Rect **)-1;
}

static void FreeBuffers(_THIS)
{
    SDL_free(this->hidden->buffer);
    SDL_free(this->hidden->rgba);
    this->hidden->buffer = NULL;
    this->hidden->rgba = NULL;
}

static SDL_Surface *WEB_SetVideoMode(_THIS, SDL_Surface *current, int width, int height, int bpp, Uint32 flags)
{
    (void)bpp;
    FreeBuffers(this);
    this->hidden->buffer = SDL_calloc(1, (size_t)width * height * 4);
    this->hidden->rgba = SDL_malloc((size_t)width * height * 4);
    if (this->hidden->buffer == NULL || this->hidden->rgba == NULL) {
        FreeBuffers(this);
        SDL_SetError("Couldn't allocate buffer for requested mode");
        return NULL;
    }
    if (!SDL_ReallocFormat(current, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0)) {
        FreeBuffers(this);
        SDL_SetError("Couldn't allocate new pixel format for requested mode");
        return NULL;
    }
    current->flags = flags & SDL_FULLSCREEN;
    current->w = width;
    current->h = height;
    current->pitch = (Uint16)(width * 4);
    current->pixels = this->hidden->buffer;
    EM_ASM({
        var canvas = Module['canvas'];
        if (canvas) { canvas.width = $0; canvas.height = $1; }
    }, width, height);
    return current;
}

static int WEB_AllocHWSurface(_THIS, SDL_Surface *surface) { (void)this; (void)surface; return -1; }
static void WEB_FreeHWSurface(_THIS, SDL_Surface *surface) { (void)this; (void)surface; }
static int WEB_LockHWSurface(_THIS, SDL_Surface *surface) { (void)this; (void)surface; return 0; }
static void WEB_UnlockHWSurface(_THIS, SDL_Surface *surface) { (void)this; (void)surface; }

/* The whole screen goes to the canvas at every update: 256x256 is one small copy. */
static void WEB_UpdateRects(_THIS, int numrects, SDL_Rect *rects)
{
    SDL_Surface *screen = this->screen;
    const Uint32 *source = (const Uint32 *)this->hidden->buffer;
    Uint8 *target = this->hidden->rgba;
    int count, i;
    (void)numrects; (void)rects;
    if (screen == NULL || source == NULL) {
        return;
    }
    count = screen->w * screen->h;
    for (i = 0; i < count; ++i) {
        const Uint32 pixel = source[i];
        target[4 * i + 0] = (Uint8)(pixel >> 16);
        target[4 * i + 1] = (Uint8)(pixel >> 8);
        target[4 * i + 2] = (Uint8)pixel;
        target[4 * i + 3] = 255;
    }
    EM_ASM({
        var canvas = Module['canvas'];
        if (!canvas) return;
        if (!Module['webContext']) Module['webContext'] = canvas.getContext('2d');
        var bytes = new Uint8ClampedArray(HEAPU8.buffer, $0, $1 * $2 * 4);
        Module['webContext'].putImageData(new ImageData(bytes, $1, $2), 0, 0);
        if (Module['onDemoFrame']) Module['onDemoFrame']();
    }, target, screen->w, screen->h);
    WaitForAnimationFrame();
}

static int WEB_SetColors(_THIS, int firstcolor, int ncolors, SDL_Color *colors)
{
    (void)this; (void)firstcolor; (void)ncolors; (void)colors;
    return 1;
}

static void WEB_VideoQuit(_THIS)
{
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, NULL, 1, NULL);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, NULL, 1, NULL);
    if (this->screen != NULL) {
        this->screen->pixels = NULL;
    }
    FreeBuffers(this);
    EM_ASM({ if (Module['onDemoEnd']) Module['onDemoEnd'](); });
}

static void WEB_InitOSKeymap(_THIS) { (void)this; }

/* Key events arrive between frames, from the browser's callbacks; nothing to poll. */
static void WEB_PumpEvents(_THIS) { (void)this; }

static int WEB_Available(void) { return 1; }

static void WEB_DeleteDevice(SDL_VideoDevice *device)
{
    SDL_free(device->hidden);
    SDL_free(device);
}

static SDL_VideoDevice *WEB_CreateDevice(int devindex)
{
    SDL_VideoDevice *device;
    (void)devindex;
    device = (SDL_VideoDevice *)SDL_calloc(1, sizeof(SDL_VideoDevice));
    if (device != NULL) {
        device->hidden = (struct SDL_PrivateVideoData *)SDL_calloc(1, sizeof(*device->hidden));
    }
    if (device == NULL || device->hidden == NULL) {
        SDL_OutOfMemory();
        SDL_free(device);
        return NULL;
    }
    device->VideoInit = WEB_VideoInit;
    device->ListModes = WEB_ListModes;
    device->SetVideoMode = WEB_SetVideoMode;
    device->SetColors = WEB_SetColors;
    device->UpdateRects = WEB_UpdateRects;
    device->VideoQuit = WEB_VideoQuit;
    device->AllocHWSurface = WEB_AllocHWSurface;
    device->LockHWSurface = WEB_LockHWSurface;
    device->UnlockHWSurface = WEB_UnlockHWSurface;
    device->FreeHWSurface = WEB_FreeHWSurface;
    device->InitOSKeymap = WEB_InitOSKeymap;
    device->PumpEvents = WEB_PumpEvents;
    device->free = WEB_DeleteDevice;
    return device;
}

VideoBootStrap WEBVIDEO_bootstrap = {
    "canvas", "the page's canvas", WEB_Available, WEB_CreateDevice
};
