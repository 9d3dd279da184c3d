#include "capture/PngWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <zlib.h>   // deflate for the pixel data, crc32 for the chunks

#include "diag/Error.h"

namespace {

const char signature[] = "\x89PNG\r\n\x1a\n";
const int channels = 3;
const uint8_t bitDepth = 8;
const uint8_t colourTypeRgb = 2;

void Put32( std::string &out, uint32_t value ) {
    out += static_cast<char>( value >> 24 );
    out += static_cast<char>( value >> 16 );
    out += static_cast<char>( value >> 8 );
    out += static_cast<char>( value );
}

// Length, type, data and the checksum of type and data.
void PutChunk( std::string &out, const char *type, const std::string &data ) {
    Put32( out, static_cast<uint32_t>( data.size() ) );
    const std::string body = std::string( type, 4 ) + data;
    out += body;
    Put32( out, static_cast<uint32_t>( crc32( 0, reinterpret_cast<const Bytef *>( body.data() ),
                                              static_cast<uInt>( body.size() ) ) ) );
}

int Paeth( int a, int b, int c ) {
    const int p = a + b - c;
    const int pa = std::abs( p - a );
    const int pb = std::abs( p - b );
    const int pc = std::abs( p - c );
    if ( pa <= pb && pa <= pc ) {
        return a;
    }
    return pb <= pc ? b : c;
}

// The byte a filter predicts from the one to the left (a), above (b) and above left (c).
template <int filter>
int Predict( int a, int b, int c ) {
    switch ( filter ) {
    case 1: return a;
    case 2: return b;
    case 3: return ( a + b ) / 2;
    case 4: return Paeth( a, b, c );
    default: return 0;
    }
}

// One row through one filter into out; the sum of its bytes read as signed magnitudes.
template <int filter>
long FilterWith( const uint8_t *row, const uint8_t *above, size_t length, uint8_t *out ) {
    long sum = 0;
    for ( size_t i = 0; i < length; i++ ) {
        const int a = i >= channels ? row[i - channels] : 0;
        const int b = above[i];
        const int c = i >= channels ? above[i - channels] : 0;
        const uint8_t value = static_cast<uint8_t>( row[i] - Predict<filter>( a, b, c ) );
        out[i] = value;
        sum += value < 128 ? value : 256 - value;
    }
    return sum;
}

// One row with each filter (none, sub, up, average, Paeth); the one whose bytes, read as
// signed, sum smallest goes into out after its filter byte. above is a row of zeros for the first.
void FilterRow( const uint8_t *row, const uint8_t *above, size_t length, std::vector<uint8_t> ( &work )[5],
                std::string &out ) {
    long ( *const filters[5] )( const uint8_t *, const uint8_t *, size_t, uint8_t * ) = {
        FilterWith<0>, FilterWith<1>, FilterWith<2>, FilterWith<3>, FilterWith<4>,
    };
    int best = 0;
    long bestSum = -1;
    for ( int filter = 0; filter < 5; filter++ ) {
        work[filter].resize( length );
        const long sum = filters[filter]( row, above, length, work[filter].data() );
        if ( bestSum < 0 || sum < bestSum ) {
            bestSum = sum;
            best = filter;
        }
    }
    out += static_cast<char>( best );
    out.append( reinterpret_cast<const char *>( work[best].data() ), length );
}

std::string Deflate( const std::string &data ) {
    uLongf size = compressBound( static_cast<uLong>( data.size() ) );
    std::string out( size, '\0' );
    const int result = compress2( reinterpret_cast<Bytef *>( &out[0] ), &size,
                                  reinterpret_cast<const Bytef *>( data.data() ), static_cast<uLong>( data.size() ),
                                  Z_BEST_SPEED );
    if ( result != Z_OK ) {
        throw Error( "Cannot compress a PNG picture: zlib error %d (%s)", result, zError( result ) );
    }
    out.resize( size );
    return out;
}

}  // namespace

std::string EncodePng( const std::vector<uint8_t> &rgb, int width, int height ) {
    const size_t stride = static_cast<size_t>( width ) * channels;
    std::string rows;
    rows.reserve( ( stride + 1 ) * height );
    const std::vector<uint8_t> zeros( stride, 0 );
    std::vector<uint8_t> work[5];
    for ( int y = 0; y < height; y++ ) {
        const uint8_t *row = rgb.data() + y * stride;
        FilterRow( row, y > 0 ? row - stride : zeros.data(), stride, work, rows );
    }

    std::string header;
    Put32( header, static_cast<uint32_t>( width ) );
    Put32( header, static_cast<uint32_t>( height ) );
    // Bit depth, colour type, then compression, filtering and interlace methods, all 0.
    header += static_cast<char>( bitDepth );
    header += static_cast<char>( colourTypeRgb );
    header += std::string( 3, '\0' );

    std::string png( signature, 8 );
    PutChunk( png, "IHDR", header );
    PutChunk( png, "IDAT", Deflate( rows ) );
    PutChunk( png, "IEND", "" );
    return png;
}

void WriteWholeFile( const std::string &path, const std::string &bytes ) {
    FILE *file = fopen( path.c_str(), "wb" );
    if ( file == nullptr ) {
        throw Error( "Cannot write '%s': %s", path.c_str(), strerror( errno ) );
    }
    const bool written = fwrite( bytes.data(), 1, bytes.size(), file ) == bytes.size();
    const int savedErrno = errno;
    if ( fclose( file ) != 0 || !written ) {
        throw Error( "Cannot write '%s': %s", path.c_str(), strerror( written ? errno : savedErrno ) );
    }
}
