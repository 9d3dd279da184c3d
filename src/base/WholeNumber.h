// Whole decimal numbers read from command lines.
#pragma once

// True with the number in value when text is a whole decimal number in [low, high]: an optional
// leading minus, then digits, nothing before or after them.
bool ParseWholeNumber( const char *text, long low, long high, long &value );
