// The music module: loaded from a resource with libmikmod, played by the audio callback,
// its song position and row read by the scene timeline.
#pragma once

#include <mikmod.h>

class Music {
public:
                Music() = default;
    virtual     ~Music();
                Music( const Music & ) = delete;
    Music &     operator=( const Music & ) = delete;

    // Throws Error "Cannot Load Module: '%s' (%s)" when no module results: the name, then why
    // the resource did not open or the library's text for what it refused.
    void        Load( const char *resourceName );
    void        Start();
    void        Stop();
    void        Free();
    int         Position();         // song position, sign-extended
    int         Row();              // row within the pattern

    MODULE *    module = nullptr;   // owned; none before Load and after Free
    bool        playing = false;    // started and not stopped since
};
