// The generated data as the tests meet it: the build's data.pak, its members, the generator
// and the other programs that judge its output.
#pragma once

#include <string>
#include <vector>

#include "support/Process.h"

extern const std::string dataPakPath;       // the build's data.pak, next to the demo

// The seven members the demo reads, in the order the generator packs them.
extern const std::vector<std::string> memberNames;

// A member's bytes, read with minizip's reader; "" and a test failure when it is missing.
std::string ReadMember( const std::string &archivePath, const std::string &name );

// Runs a program by its full path (as CMake found it); fails the test when it was not found.
ProcessResult RunTool( const std::string &path, const std::vector<std::string> &arguments );
