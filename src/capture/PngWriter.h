// PNG files of 8-bit RGB pictures, compressed with zlib: the captured frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The whole file: signature, header, one data chunk, end. Each row is filtered with whichever
// of the five PNG filters leaves the smallest values, as encoders commonly choose.
// Throws Error when zlib cannot compress the rows.
std::string EncodePng( const std::vector<uint8_t> &rgb, int width, int height );
// The bytes as the whole file, made or replaced; throws Error when they cannot be written.
void WriteWholeFile( const std::string &path, const std::string &bytes );
