// The data archive: members deflated into a ZIP file with minizip's writer.
#pragma once

#include <string>
#include <vector>

struct ArchiveMember {
    std::string name;           // path inside the archive, '/' between folders
    std::string content;        // the member's bytes
};

// Writes the members in order with one fixed timestamp, so equal members give equal archives.
// The archive appears under path only when complete; false (with a message on stderr) on failure.
bool WriteArchive( const std::string &path, const std::vector<ArchiveMember> &members );
