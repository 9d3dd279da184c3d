#include "fx/FeedbackZoom.h"

#include <emmintrin.h>                          // SSE2
#include <cmath>
#include <cstdlib>                              // rand

namespace {

// One angle unit, 1/256 turn: pi/128 rounded to single precision, then widened.
const double angleUnit = 0.024543693f;

// The sampling grid's geometry: row 0 starts cornerDistance * zoom source pixels away from
// (sourceCentre + dx, sourceCentre + dy) in direction cornerAngle - a, and each row starts one
// zoom step in direction a + rowAngle from the one before. Exact values (3/4 pi, 1/2 pi,
// 128 * sqrt 2 and 128) would map the destination onto the source pixel for pixel at zoom 1;
// these stop short of them on purpose. With 127 and 180, row 0 starts a fraction of a pixel
// above and left of the source's corner, so every feedback step moves the picture one pixel
// towards the bottom right; 2.355 and 1.57 turn the grid by a hair, a slow shear down the rows.
// Every frame of the demo depends on them to the last bit.
const double cornerAngle = 2.355;               // radians; not 3/4 pi
const double rowAngle = 1.57;                   // radians; not 1/2 pi
const double cornerDistance = 180;              // source pixels at zoom 1
const double sourceCentre = 127;                // source pixels, in x and in y
const double fixedPointOne = 256;               // 8.8 fixed point
const int sourceMask = 0xFFFF;                  // the source is a ring of 65536 pixels

// Read down the source's columns, a strip of destination columns should span about this many
// source rows, so their lines stay in the cache from one destination row to the next.
const int stripSourceRows = 32;

// jitter[r][k]: jitter pair k of JitterTable row r as one step along the source ring, y * 256 + x,
// modulo 65536.
typedef uint16_t JitterSteps[32][256];

void CombineJitter( JitterSteps &jitter ) {
    // x * 1 + y * 256 for each pair; the elements are -1, 0 or +1, so narrowing them and the
    // sums to 16 bits loses nothing.
    const __m128i weights = _mm_set1_epi32( 256 << 16 | 1 );
    for ( int r = 0; r < 32; r++ ) {
        for ( int k = 0; k < 256; k += 8 ) {
            const __m128i *pairs = reinterpret_cast<const __m128i *>( &JitterTable[r][2 * k] );
            const __m128i first = _mm_packs_epi32( _mm_loadu_si128( pairs ), _mm_loadu_si128( pairs + 1 ) );
            const __m128i second = _mm_packs_epi32( _mm_loadu_si128( pairs + 2 ), _mm_loadu_si128( pairs + 3 ) );
            _mm_store_si128( reinterpret_cast<__m128i *>( &jitter[r][k] ),
                             _mm_packs_epi32( _mm_madd_epi16( first, weights ), _mm_madd_epi16( second, weights ) ) );
        }
    }
}

struct RowStart {
    int32_t     U, V;                           // column 0's source position, 8.8 fixed point
    const uint16_t *jitter;                     // the row's jitter steps, 256 of them
};

// Four neighbouring pixels at a time: their U and V, 8.8, and the steps over four of them.
struct Lanes {
    explicit Lanes( const ZoomSteps &steps )
        : firstU( _mm_setr_epi32( 0, steps.su, 2 * steps.su, 3 * steps.su ) ),
          firstV( _mm_setr_epi32( 0, steps.sv, 2 * steps.sv, 3 * steps.sv ) ),
          stepU( _mm_set1_epi32( 4 * steps.su ) ), stepV( _mm_set1_epi32( 4 * steps.sv ) ) {}
    __m128i firstU, firstV, stepU, stepV;
};

// Four destination pixels from the source ring, U and V moved on past them. Only the low 16 bits
// of each jitter lane count: i = ((V >> 8) * 256 + (U >> 8) + jitter) mod 65536.
inline void CopyFour( Uint32 *to, const Uint32 *source, __m128i &U, __m128i &V, __m128i jitter, const Lanes &lanes ) {
    const __m128i rowStart = _mm_and_si128( V, _mm_set1_epi32( ~0xFF ) );
    const __m128i i = _mm_and_si128( _mm_add_epi32( _mm_add_epi32( rowStart, _mm_srai_epi32( U, 8 ) ), jitter ),
                                     _mm_set1_epi32( sourceMask ) );
    const uint64_t low = _mm_cvtsi128_si64( i );
    const uint64_t high = _mm_cvtsi128_si64( _mm_unpackhi_epi64( i, i ) );
    to[0] = source[static_cast<uint32_t>( low )];
    to[1] = source[low >> 32];
    to[2] = source[static_cast<uint32_t>( high )];
    to[3] = source[high >> 32];
    U = _mm_add_epi32( U, lanes.stepU );
    V = _mm_add_epi32( V, lanes.stepV );
}

}  // namespace

int32_t JitterTable[32][512];

void InitJitterTable() {
    for ( int32_t ( &row )[512] : JitterTable ) {
        for ( int32_t &element : row ) {
            element = ( 2 - rand() % 5 ) / 2;
        }
    }
}

ZoomSteps ZoomStepsFor( double zoom, double angle, float dx, float dy ) {
    const double a = angle * angleUnit;
    const double a1 = cornerAngle - a;
    const double a2 = a + rowAngle;
    ZoomSteps steps;
    steps.u = static_cast<float>( zoom * std::cos( a1 ) * cornerDistance + dx + sourceCentre );
    steps.v = static_cast<float>( sourceCentre - zoom * std::sin( a1 ) * cornerDistance + dy );
    steps.du = static_cast<float>( zoom * std::cos( a2 ) );
    steps.dv = static_cast<float>( zoom * std::sin( a2 ) );
    steps.su = static_cast<int32_t>( zoom * std::cos( a ) * fixedPointOne );
    steps.sv = static_cast<int32_t>( zoom * std::sin( a ) * fixedPointOne );
    return steps;
}

// Built twice, for AVX2 and for plain SSE2, the better one picked when the program loads: the
// same intrinsics, but three-operand instructions save the many register copies. The build
// says where the loader can pick (ORBIVOLTA_ZOOM_CLONES, src/fx/CMakeLists.txt).
#if ORBIVOLTA_ZOOM_CLONES
#define ZOOM_VARIANTS __attribute__(( target_clones( "avx2", "default" ) ))
#else
#define ZOOM_VARIANTS
#endif

ZOOM_VARIANTS
void FeedbackZoom( SDL_Surface *dst, double zoom, double angle, SDL_Surface *src, float dx, float dy ) {
    const ZoomSteps steps = ZoomStepsFor( zoom, angle, dx, dy );
    const Uint32 *source = static_cast<const Uint32 *>( src->pixels );
    Uint32 *target = static_cast<Uint32 *>( dst->pixels );

    alignas( 16 ) JitterSteps jitter;
    CombineJitter( jitter );
    // Every row's start and jitter first, so the rand draws come one per row in row order.
    RowStart starts[256];
    float u = steps.u;
    float v = steps.v;
    for ( RowStart &start : starts ) {
        start.U = static_cast<int32_t>( u * 256 );
        start.V = static_cast<int32_t>( v * 256 );
        u += steps.du;
        v += steps.dv;
        start.jitter = jitter[rand() % 32];
    }

    // Reading mostly down the source's columns, whole rows would evict each other's source lines
    // before the next row reuses them: then go down the picture in strips a few columns wide.
    // The strip widths divide 256, so no strip reaches past the row.
    const int rowStep = std::abs( steps.sv );
    int width = 256;
    if ( rowStep > std::abs( steps.su ) ) {
        width = 32;
        while ( width > 8 && width * rowStep > stripSourceRows * 256 ) {
            width /= 2;
        }
    }
    const Lanes lanes( steps );
    for ( int x0 = 0; x0 < 256; x0 += width ) {
        for ( int y = 0; y < 256; y++ ) {
            const RowStart &start = starts[y];
            Uint32 *row = target + y * 256;
            __m128i U = _mm_add_epi32( _mm_set1_epi32( start.U + x0 * steps.su ), lanes.firstU );
            __m128i V = _mm_add_epi32( _mm_set1_epi32( start.V + x0 * steps.sv ), lanes.firstV );
            for ( int x = x0; x < x0 + width; x += 8 ) {
                const __m128i eight = _mm_load_si128( reinterpret_cast<const __m128i *>( start.jitter + x ) );
                CopyFour( row + x, source, U, V, _mm_unpacklo_epi16( eight, eight ), lanes );
                CopyFour( row + x + 4, source, U, V, _mm_unpackhi_epi16( eight, eight ), lanes );
            }
        }
    }
}
