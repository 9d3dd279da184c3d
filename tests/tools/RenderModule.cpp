// render_module: plays a module through libmikmod's software mixer with the demo's settings
// and writes the sound to a WAV file, with the peak and RMS level of every song position.
//
//   render_module MODULE OUT.wav [CHANNEL]
//
// With CHANNEL (0-based), every other channel is muted: that channel's voice alone.
//
// Prints one line a position, "position P peak -X.X dBFS rms -Y.Y dBFS seconds S tail -Z.Z dBFS",
// the tail being the peak of the position's last 100 ms, then a
// line "total peak ... rms ... seconds ... clipped N", N counting samples at full scale.
#include <mikmod.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <map>
#include <vector>

#include "capture/WavFile.h"    // the capture program's WAV writer
#include "diag/Error.h"
#include "support/PlainMixer.h"

namespace {

const int mixRate = 44100;
const int maxVoices = 16;
const int playerVolume = 60;                // as the demo sets it
const int framesPerChunk = 256;

struct Level {
    double peak = 0.0;                      // largest magnitude, of full scale
    double sumSquares = 0.0;
    long   samples = 0;
    long   clipped = 0;

    void Add( int16_t sample ) {
        const double value = sample / 32768.0;
        peak = std::max( peak, std::fabs( value ) );
        sumSquares += value * value;
        samples++;
        clipped += ( sample == 32767 || sample == -32768 ) ? 1 : 0;
    }
    double PeakDb() const { return 20.0 * std::log10( std::max( peak, 1e-10 ) ); }
    double RmsDb() const { return 10.0 * std::log10( std::max( sumSquares / std::max( samples, 1L ), 1e-20 ) ); }
    double Seconds() const { return samples / 2.0 / mixRate; }
};

}  // namespace

int main( int argc, char **argv ) {
    if ( argc != 3 && argc != 4 ) {
        std::fprintf( stderr, "usage: render_module MODULE OUT.wav [CHANNEL]\n" );
        return 2;
    }
    if ( !StartPlainMixer() ) {
        std::fprintf( stderr, "render_module: %s\n", MikMod_strerror( MikMod_errno ) );
        return 1;
    }
    MODULE *module = Player_Load( argv[1], maxVoices, 0 );
    if ( module == nullptr ) {
        std::fprintf( stderr, "render_module: %s: %s\n", argv[1], MikMod_strerror( MikMod_errno ) );
        MikMod_Exit();
        return 1;
    }
    module->wrap = 0;
    module->loop = 0;
    std::map<int, Level> levels;
    std::map<int, std::vector<double>> chunkPeaks;     // per position, of every chunk in turn
    Level total;
    try {
        WavFile wav;
        wav.Open( argv[2], mixRate );
        Player_Start( module );
        Player_SetVolume( playerVolume );
        if ( argc == 4 ) {
            // One by one: libmikmod's MUTE_EXCLUSIVE range ignores a range not starting at 0.
            const int channel = std::atoi( argv[3] );
            for ( int other = 0; other < module->numchn; other++ ) {
                if ( other != channel ) {
                    Player_Mute( other );
                }
            }
        }
        std::vector<int16_t> chunk( framesPerChunk * 2 );
        std::vector<Uint8> bytes( chunk.size() * 2 );
        // Stops when the player ends, or after an hour should the module loop.
        while ( Player_Active() && wav.dataBytes < 3600u * mixRate * 4 ) {
            const int position = module->sngpos;
            VC_WriteBytes( reinterpret_cast<SBYTE *>( chunk.data() ), static_cast<ULONG>( chunk.size() * 2 ) );
            double chunkPeak = 0.0;
            for ( int16_t sample : chunk ) {
                levels[position].Add( sample );
                total.Add( sample );
                chunkPeak = std::max( chunkPeak, std::fabs( sample / 32768.0 ) );
            }
            chunkPeaks[position].push_back( chunkPeak );
            memcpy( bytes.data(), chunk.data(), bytes.size() );
            wav.Append( bytes );
        }
        wav.Close();
    } catch ( const Error &error ) {
        std::fprintf( stderr, "render_module: %s\n", error.message );
        Player_Stop();
        Player_Free( module );
        MikMod_Exit();
        return 1;
    }
    Player_Stop();
    Player_Free( module );
    MikMod_Exit();

    const size_t tailChunks = ( mixRate / 10 + framesPerChunk - 1 ) / framesPerChunk;
    for ( const auto &entry : levels ) {
        const std::vector<double> &peaks = chunkPeaks[entry.first];
        double tail = 0.0;
        for ( size_t i = peaks.size() > tailChunks ? peaks.size() - tailChunks : 0; i < peaks.size(); i++ ) {
            tail = std::max( tail, peaks[i] );
        }
        std::printf( "position %d peak %.1f dBFS rms %.1f dBFS seconds %.2f tail %.1f dBFS\n", entry.first,
                     entry.second.PeakDb(), entry.second.RmsDb(), entry.second.Seconds(),
                     20.0 * std::log10( std::max( tail, 1e-10 ) ) );
    }
    std::printf( "total peak %.1f dBFS rms %.1f dBFS seconds %.2f clipped %ld\n", total.PeakDb(), total.RmsDb(),
                 total.Seconds(), total.clipped );
    return 0;
}
