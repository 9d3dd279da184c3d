// One formatted line on standard error, for failures the demo survives.
#pragma once

// printf-style; the text is cut at 4095 characters and one line feed follows it.
void LogLine( const char *format, ... ) __attribute__( ( format( printf, 1, 2 ) ) );
