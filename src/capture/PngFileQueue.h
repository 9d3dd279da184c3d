// PNG files encoded and written on every core while the capture draws the next frames. Each
// file's bytes are what EncodePng makes of its pixels, whichever thread makes them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "diag/Error.h"

class PngFileQueue {
public:
    // Every picture width x height px; threads: 0 for one a core.
                PngFileQueue( int width, int height, unsigned threads = 0 );
    // Waits for the files under way and stops the threads; an error not yet told is dropped.
                ~PngFileQueue();
                PngFileQueue( const PngFileQueue & ) = delete;
    PngFileQueue &operator=( const PngFileQueue & ) = delete;

    // Queues the file; waits while every thread has a picture waiting besides its own. Throws
    // the Error of a file that failed since the last call.
    void        Write( const std::string &path, const std::vector<uint8_t> &rgb );
    // Every queued file written; throws the Error of the first that failed.
    void        Wait();

private:
    struct Job {
        std::string path;
        std::vector<uint8_t> rgb;       // width x height pixels, 8-bit red, green, blue
    };

    void        Work();
    void        ThrowFailure();

    const int   width;                  // px, of every picture
    const int   height;                 // px
    size_t      mostWaiting = 0;        // jobs queued before Write waits
    std::mutex  lock;
    std::condition_variable jobReady;   // a job queued, or the threads told to stop
    std::condition_variable jobDone;    // a job taken or finished
    std::deque<Job> waiting;
    size_t      underWay = 0;           // jobs taken and not yet finished
    bool        stopping = false;
    std::unique_ptr<Error> failure;     // the first file that could not be written
    std::vector<std::thread> workers;
};
