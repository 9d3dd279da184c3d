// Little-endian integers appended to a byte string, as the file formats written here store them
// (WAV, BMP, TGA, XM).
#pragma once

#include <cstdint>
#include <string>

inline void Put8( std::string &out, int value ) {
    out.push_back( static_cast<char>( value & 0xFF ) );
}
inline void Put16( std::string &out, int value ) {
    Put8( out, value );
    Put8( out, value >> 8 );
}
inline void Put32( std::string &out, uint32_t value ) {
    Put16( out, static_cast<int>( value & 0xFFFF ) );
    Put16( out, static_cast<int>( value >> 16 ) );
}
