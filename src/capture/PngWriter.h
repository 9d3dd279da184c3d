// PNG files of 8-bit RGB pictures, compressed with zlib: the captured frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The whole file: signature, header, one data chunk, end. Each row is filtered with whichever
// of the five PNG filters leaves the smallest values, as encoders commonly choose.
std::string EncodePng( const std::vector<uint8_t> &rgb, int width, int height );
