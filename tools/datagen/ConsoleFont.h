// A Linux console font (PSF 1 or 2, gzip-compressed or not) read for its glyph bitmaps.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct ConsoleFont {
    // Whether the glyph of a Unicode character has its pixel (x, y) set; false outside the glyph.
    bool        Pixel( uint32_t character, int x, int y ) const;
    bool        Has( uint32_t character ) const { return glyphOf.count( character ) != 0; }

    int         width = 0;                  // pixels of a glyph
    int         height = 0;                 // pixels of a glyph
    int         rowBytes = 0;               // bytes of one glyph row
    std::vector<std::vector<uint8_t>> glyphs;   // bitmaps, rows from the top, high bit leftmost
    std::map<uint32_t, int> glyphOf;        // Unicode character to glyph index
};

// Reads the font at path; false, with the reason in error, when it is not a console font.
bool ReadConsoleFont( const std::string &path, ConsoleFont &font, std::string &error );
