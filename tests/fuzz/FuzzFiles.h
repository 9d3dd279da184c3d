// What the fuzz targets share: the input written to a file for the loaders that take a name.
// The targets run in a working folder without a data/ folder, so that no file on disk overrides
// an archive member, and crash inputs land where libFuzzer was started.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The bytes in a file of a private temporary folder, the same path for every input; its
// absolute path. Aborts when the working folder has a data/ folder.
const std::string &WriteInput( const uint8_t *data, size_t size );
