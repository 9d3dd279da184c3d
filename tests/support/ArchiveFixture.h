// ZIP archives written by the tests with minizip's writer: members stored or deflated as they
// should be, or with the damage a reader has to survive (wrong checksum, cut data, sizes that lie,
// methods it cannot decode).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datagen/Archive.h"            // ArchiveMember: a member's name and bytes

// A member as a test writes it: the name as the archive's directory stores it, the bytes it
// stands for, and how it is stored or damaged.
struct TestMember : ArchiveMember {
    int         method = 8;             // 0 stored, 8 deflated; any other method keeps the bytes as they are
    int64_t     declaredSize = -1;      // uncompressed size in the directory, bytes; -1: the content's
    int64_t     declaredCompressedSize = -1;    // bytes of data the headers claim (below 4 GB); -1: as written
    bool        wrongCrc = false;       // the directory's checksum does not match the content
    int64_t     keptBytes = -1;         // only this many bytes of the member's data are written; -1: all
    std::string password;               // non-empty: the data is encrypted with it
};

TestMember StoredMember( const std::string &name, const std::string &content );
TestMember DeflatedMember( const std::string &name, const std::string &content );

// Writes a new archive at path (replacing any file there); false when minizip refuses.
bool WriteTestArchive( const std::string &path, const std::vector<TestMember> &members );

// Compressible bytes of the given length: text lines numbered from 0.
std::string SampleText( size_t length );
