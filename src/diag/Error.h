// The exception for fatal start-up failures: the thrower formats the whole message,
// the entry catches it once and shows it.
#pragma once

class Error {
public:
    // printf-style; the message is cut at 4095 characters.
    explicit        Error( const char *format, ... ) __attribute__( ( format( printf, 2, 3 ) ) );
                    Error( const Error &other );
    virtual         ~Error();
    Error &         operator=( const Error & ) = delete;

    // The message in a message box, then on standard error without a line feed.
    void            Show() const;

    char            message[4096];  // terminated text
};
