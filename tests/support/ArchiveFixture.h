// ZIP archives written by the tests with minizip's writer: members stored or deflated as they
// should be, or with the damage a reader has to survive (wrong checksum, cut data, sizes that lie,
// methods it cannot decode).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ArchiveMember {
    std::string name;                   // as the archive's directory stores it, '/' between folders
    std::string content;                // the bytes the member stands for
    int         method = 8;             // 0 stored, 8 deflated; any other method keeps the bytes as they are
    int64_t     declaredSize = -1;      // uncompressed size in the directory, bytes; -1: the content's
    int64_t     declaredCompressedSize = -1;    // bytes of data the headers claim (below 4 GB); -1: as written
    bool        wrongCrc = false;       // the directory's checksum does not match the content
    int64_t     keptBytes = -1;         // only this many bytes of the member's data are written; -1: all
    std::string password;               // non-empty: the data is encrypted with it
};

ArchiveMember StoredMember( const std::string &name, const std::string &content );
ArchiveMember DeflatedMember( const std::string &name, const std::string &content );

// Writes a new archive at path (replacing any file there); false when minizip refuses.
bool WriteArchive( const std::string &path, const std::vector<ArchiveMember> &members );

// Compressible bytes of the given length: text lines numbered from 0.
std::string SampleText( size_t length );
