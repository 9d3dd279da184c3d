// An MP4 file made by Debian's ffmpeg (H.264 video, AAC sound) from raw frames and raw sound fed
// through two pipes as they come.
#pragma once

#include <SDL.h>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

class FfmpegVideo {
public:
                FfmpegVideo() = default;
    // Without Finish: ffmpeg is stopped and the unfinished file removed.
                ~FfmpegVideo();
                FfmpegVideo( const FfmpegVideo & ) = delete;
    FfmpegVideo &operator=( const FfmpegVideo & ) = delete;

    // Finds ffmpeg and makes the file; throws Error when either fails. ffmpeg itself starts
    // with the first frame or sound.
    void        Open( const std::string &path, int fps, int width, int height, int sampleRate );
    // width x height pixels, 8-bit red, green, blue.
    void        WriteFrame( const std::vector<uint8_t> &rgb );
    // 16-bit stereo at the sample rate.
    void        WriteSound( const std::vector<Uint8> &bytes );
    // Both pipes drained and closed, ffmpeg waited for; throws Error when it failed.
    void        Finish();

private:
    // Bytes on their way into one of ffmpeg's inputs.
    struct Feed {
        int         fd = -1;            // our end of the pipe, non-blocking; -1 when closed
        std::string pending;            // not yet taken by the pipe
        size_t      sent = 0;           // bytes of pending already written
    };

    void        Launch();
    // Writes what the pipes take, waiting while more than keepVideo bytes of frames or
    // keepSound bytes of sound are pending.
    void        Pump( size_t keepVideo, size_t keepSound );
    void        Stop();

    std::string path;
    std::string program;                // ffmpeg's full path
    std::vector<std::string> arguments;
    size_t      frameBytes = 0;
    pid_t       child = -1;             // ffmpeg, while it runs
    Feed        video;
    Feed        sound;
    bool        finished = false;
};
