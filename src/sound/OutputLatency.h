// What the output holds between the audio device and the speaker beyond the buffer the device
// has just been handed: the sound server's buffers and its sink, as the platform reports them.
// Each platform has its own file of this interface (the build picks it); where nothing reports,
// OutputLatencyRead gives false and the heard clock keeps its model of the queue.
#pragma once

#include <cstdint>

// Starts watching the output of the audio device just opened at rate frames per second.
void        OutputLatencyOpen( int rate );
// The latest reading at nowUs (SoundNowUs's clock), us: taken at most a few times a second and
// smoothed, so it is cheap enough for every frame. False while the platform has reported nothing.
bool        OutputLatencyRead( int64_t nowUs, int64_t &latencyUs );
// Where the readings come from, for the one line that says so.
const char *OutputLatencySource();
// Stops watching; the device is about to close.
void        OutputLatencyClose();
