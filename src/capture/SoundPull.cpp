/*
 * Turns an absolute end time into the span still unmixed: after 705 frames, asking for 1455 mixes
 * 750, or 3000 bytes.
 */
#include "capture/SoundPull.h"

#include "sound/SoundOutput.h"

namespace {
const int bytesPerFrame = 4;            // 16-bit stereo
}

void SoundPull::MixUntil( int64_t sampleFrames, std::vector<Uint8> &bytes ) {
    const int64_t frames = sampleFrames > mixedFrames ? sampleFrames - mixedFrames : 0;
    bytes.resize( static_cast<size_t>( frames * bytesPerFrame ) );
    if ( frames > 0 ) {
        MixAudio( nullptr, bytes.data(), static_cast<int>( bytes.size() ) );
    }
    mixedFrames += frames;
}
