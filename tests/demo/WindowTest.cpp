// The window's automatic size and the fullscreen keys.
#include <gtest/gtest.h>

#include "demo/Window.h"

TEST( WindowScale, LargestWholeFactorInFourFifthsOfTheDesktop ) {
    struct ScaleCase {
        int width, height;              // the desktop, pixels
        int scale;
    };
    const ScaleCase cases[] = {
        { 1920, 1080, 3 },              // 864 lines available: 768 fits, 1024 does not
        { 2560, 1440, 4 },
        { 3840, 2160, 6 },              // 1728 lines: 6 x 256 = 1536
        { 1366, 768, 2 },
        { 1280, 1024, 3 },              // 819 lines
        { 1280, 960, 3 },               // 768 lines: a window of 768 fits to the pixel
        { 1280, 959, 2 },
        { 640, 480, 1 },
        { 256, 256, 1 },                // even 1x does not fit: never below 1
        { 1080, 1920, 3 },              // a portrait screen: its width limits
        { 0, 0, 1 },                    // no desktop size known
        { -1, 1080, 1 },
    };
    for ( const ScaleCase &c : cases ) {
        EXPECT_EQ( AutomaticScale( c.width, c.height, 256 ), c.scale ) << c.width << "x" << c.height;
    }
}

TEST( WindowKeys, F11AndAltEnterToggleFullscreen ) {
    struct KeyCase {
        SDLKey sym;
        SDLMod mod;
        bool toggles;
    };
    const KeyCase cases[] = {
        { SDLK_F11, KMOD_NONE, true },
        { SDLK_F11, KMOD_LSHIFT, true },
        { SDLK_RETURN, KMOD_LALT, true },
        { SDLK_RETURN, KMOD_RALT, true },
        { SDLK_RETURN, static_cast<SDLMod>( KMOD_LALT | KMOD_NUM ), true },
        { SDLK_RETURN, KMOD_NONE, false },
        { SDLK_RETURN, KMOD_LCTRL, false },
        { SDLK_ESCAPE, KMOD_LALT, false },
        { SDLK_F1, KMOD_NONE, false },
        { SDLK_F12, KMOD_NONE, false },
    };
    for ( const KeyCase &c : cases ) {
        SDL_keysym key = {};
        key.sym = c.sym;
        key.mod = c.mod;
        EXPECT_EQ( IsFullscreenToggle( key ), c.toggles ) << c.sym << " mod " << c.mod;
    }
}
