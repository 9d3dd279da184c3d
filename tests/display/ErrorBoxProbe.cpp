// Shows one fatal error the way the demo does, for the message box test.
#include <SDL.h>

#include "diag/Error.h"

int main() {
    SDL_Init( 0 );
    Error( "Cannot Load Bitmap: '%s'", "zip:data.pak,data/font.bmp" ).Show();
    SDL_Quit();
    return 0;
}
