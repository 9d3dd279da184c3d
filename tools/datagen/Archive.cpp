/*
 * Packs the members into a ZIP under a temporary name and renames it to the wanted path as the
 * last step. WriteArchive opens the writer, passes members to WriteMember until one fails, closes
 * the writer, then renames the partial file or deletes it.
 */
#include "Archive.h"

#include <cstdio>
#include <zip.h>        // minizip's ZIP writer

namespace {

// Every member carries 2024-01-01 00:00:00, whatever the build's clock says.
zip_fileinfo FixedInfo() {
    zip_fileinfo info = {};
    info.tmz_date.tm_year = 2024;
    // Months count from 0, so this is January.
    info.tmz_date.tm_mon = 0;
    info.tmz_date.tm_mday = 1;
    info.dosDate = 0;           // taken from tmz_date
    // The high 16 bits hold a Unix mode: a regular file, rw-r--r--.
    info.external_fa = 0100644u << 16;
    return info;
}

bool WriteMember( zipFile zip, const ArchiveMember &member ) {
    const zip_fileinfo info = FixedInfo();
    if ( zipOpenNewFileInZip64( zip, member.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_BEST_COMPRESSION, 0 ) != ZIP_OK ) {
        return false;
    }
    const bool written = zipWriteInFileInZip( zip, member.content.data(), static_cast<unsigned>( member.content.size() ) ) == ZIP_OK;
    // The close stands first so that it runs even after a failed write.
    return zipCloseFileInZip( zip ) == ZIP_OK && written;
}

}  // namespace

bool WriteArchive( const std::string &path, const std::vector<ArchiveMember> &members ) {
    const std::string partial = path + ".partial";
    zipFile zip = zipOpen64( partial.c_str(), APPEND_STATUS_CREATE );
    if ( zip == nullptr ) {
        std::fprintf( stderr, "datagen: cannot create %s\n", partial.c_str() );
        return false;
    }
    bool written = true;
    for ( const ArchiveMember &member : members ) {
        if ( !WriteMember( zip, member ) ) {
            std::fprintf( stderr, "datagen: cannot write %s into %s\n", member.name.c_str(), partial.c_str() );
            written = false;
            break;
        }
    }
    // Closing writes the ZIP's central directory, so it has to come before the rename; it also
    // runs after a failed member.
    written = zipClose( zip, nullptr ) == ZIP_OK && written;
    if ( !written || std::rename( partial.c_str(), path.c_str() ) != 0 ) {
        std::fprintf( stderr, "datagen: cannot complete %s\n", path.c_str() );
        std::remove( partial.c_str() );
        return false;
    }
    return true;
}
