#include "capture/PngFileQueue.h"

#include "capture/PngWriter.h"

PngFileQueue::PngFileQueue( int width, int height, unsigned threads ) : width( width ), height( height ) {
    if ( threads == 0 ) {
        threads = std::thread::hardware_concurrency();
    }
    if ( threads == 0 ) {
        threads = 1;
    }
    mostWaiting = threads;
    for ( unsigned i = 0; i < threads; i++ ) {
        workers.emplace_back( &PngFileQueue::Work, this );
    }
}

PngFileQueue::~PngFileQueue() {
    {
        // Set under the lock, so that a worker about to sleep cannot miss the wake-up.
        std::lock_guard<std::mutex> guard( lock );
        stopping = true;
    }
    jobReady.notify_all();
    for ( std::thread &worker : workers ) {
        worker.join();
    }
}

void PngFileQueue::Write( const std::string &path, const std::vector<uint8_t> &rgb ) {
    std::unique_lock<std::mutex> guard( lock );
    jobDone.wait( guard, [this] { return waiting.size() < mostWaiting || failure != nullptr; } );
    ThrowFailure();
    waiting.push_back( Job{ path, rgb } );
    guard.unlock();
    jobReady.notify_one();
}

void PngFileQueue::Wait() {
    std::unique_lock<std::mutex> guard( lock );
    // A failure ends the wait early, while other files may still be queued or under way.
    jobDone.wait( guard, [this] { return ( waiting.empty() && underWay == 0 ) || failure != nullptr; } );
    ThrowFailure();
}

// Called with the lock held.
void PngFileQueue::ThrowFailure() {
    if ( failure != nullptr ) {
        // A copy is thrown and failure stays set, so later calls throw it again.
        const Error told = *failure;
        throw told;
    }
}

void PngFileQueue::Work() {
    std::unique_lock<std::mutex> guard( lock );
    for ( ;; ) {
        jobReady.wait( guard, [this] { return !waiting.empty() || stopping; } );
        // The files already queued are written before the thread stops.
        if ( waiting.empty() ) {
            return;
        }
        Job job = std::move( waiting.front() );
        waiting.pop_front();
        underWay++;
        guard.unlock();
        jobDone.notify_all();
        std::unique_ptr<Error> problem;
        try {
            WriteWholeFile( job.path, EncodePng( job.rgb, width, height ) );
        } catch ( const Error &error ) {
            problem = std::make_unique<Error>( error );
        }
        guard.lock();
        underWay--;
        if ( problem != nullptr && failure == nullptr ) {
            failure = std::move( problem );
        }
        jobDone.notify_all();
    }
}
