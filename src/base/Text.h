// A growable character string on the C heap, owned by its holder (every Surface's name).
#pragma once

class Text {
public:
                Text() = default;
                ~Text();
                Text( const Text & ) = delete;
    Text &      operator=( const Text & ) = delete;

    // Copies text and its terminator into a buffer resized to fit.
    void        Assign( const char *text );
    // printf-style; the result is cut at 1023 characters.
    void        Format( const char *format, ... ) __attribute__( ( format( printf, 2, 3 ) ) );
    // The characters, or "" while nothing has been assigned.
    const char *c_str() const { return buffer != nullptr ? buffer : ""; }

    char *      buffer = nullptr;   // heap characters plus terminator, null until assigned
    int         length = 0;         // characters before the terminator
};
