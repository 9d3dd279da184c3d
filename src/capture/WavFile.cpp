/*
 * Streams 16-bit stereo PCM into a WAV file whose length is unknown until the end. Open writes a
 * header with no data counted, Append adds samples and counts their bytes, and Close goes back to
 * write the header with the true sizes. Discard closes the file without that last step.
 */
#include "capture/WavFile.h"

#include <cerrno>
#include <cstring>

#include "base/LittleEndian.h"
#include "diag/Error.h"

namespace {

const int channels = 2;
const int bitsPerSample = 16;
const size_t headerBytes = 44;
// The RIFF size counts the file after its first 8 bytes in 32 bits.
const uint64_t mostDataBytes = UINT32_MAX - ( headerBytes - 8 );

std::string Header( int rate, uint32_t dataBytes ) {
    const uint32_t blockAlign = channels * bitsPerSample / 8;
    std::string header = "RIFF";
    // The file without its first 8 bytes: 44 - 8 = 36, plus the data.
    Put32( header, 36 + dataBytes );
    header += "WAVEfmt ";
    Put32( header, 16 );
    Put16( header, 1 );                 // PCM
    Put16( header, channels );
    Put32( header, static_cast<uint32_t>( rate ) );
    // Bytes per second: 44100 * 4 = 176400.
    Put32( header, static_cast<uint32_t>( rate ) * blockAlign );
    Put16( header, blockAlign );
    Put16( header, bitsPerSample );
    header += "data";
    Put32( header, dataBytes );
    return header;
}

}  // namespace

WavFile::~WavFile() {
    Discard();
}

void WavFile::Open( const std::string &filePath, int sampleRate ) {
    path = filePath;
    file = fopen( path.c_str(), "wb" );
    if ( file == nullptr ) {
        throw Error( "Cannot write '%s': %s", path.c_str(), strerror( errno ) );
    }
    rate = sampleRate;
    const std::string header = Header( rate, 0 );
    fwrite( header.data(), 1, header.size(), file );
}

void WavFile::Append( const std::vector<Uint8> &bytes ) {
    // Added in 64 bits, so the sum cannot wrap before it is compared.
    if ( dataBytes + static_cast<uint64_t>( bytes.size() ) > mostDataBytes ) {
        throw Error( "Cannot write '%s': a WAV file holds at most 4 GiB of sound", path.c_str() );
    }
    if ( !bytes.empty() && fwrite( bytes.data(), 1, bytes.size(), file ) != bytes.size() ) {
        throw Error( "Cannot write '%s': %s", path.c_str(), strerror( errno ) );
    }
    dataBytes += static_cast<uint32_t>( bytes.size() );
}

void WavFile::Close() {
    const std::string header = Header( rate, dataBytes );
    // The header's length is fixed, so rewriting it leaves the samples untouched.
    fseek( file, 0, SEEK_SET );
    fwrite( header.data(), 1, header.size(), file );
    // The stream's error flag is sticky and fseek does not clear it, so this also catches a failed
    // header write in Open.
    const bool failed = ferror( file ) != 0;
    const bool closeFailed = fclose( file ) != 0;
    file = nullptr;
    if ( failed || closeFailed ) {
        throw Error( "Cannot write '%s': %s", path.c_str(), strerror( errno ) );
    }
}

void WavFile::Discard() {
    // Does nothing after Close, which leaves file null, so the destructor can call it every time.
    if ( file != nullptr ) {
        fclose( file );
        file = nullptr;
    }
}
