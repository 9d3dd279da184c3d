#include "capture/FrameSink.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>   // mkdir, stat for the output folder
#include <unistd.h>     // rmdir

#include "capture/FfmpegVideo.h"
#include "capture/PngFileQueue.h"
#include "capture/PngWriter.h"
#include "capture/WavFile.h"
#include "diag/Error.h"

const int frameSide = 256;

namespace {

// Numbered PNG frames, the sound in sound.wav, and frames.txt: a line a frame with its time
// and the song's position and row. The frames are encoded on every core; frames.txt lists a
// frame once it is queued, and Finish waits until every listed frame is written. A capture
// that does not finish removes what it wrote, and the folder when it made it.
class FolderSink : public FrameSink {
public:
    FolderSink( const std::string &folder, int width, int height, int sampleRate ) : folder( folder ) {
        if ( mkdir( folder.c_str(), 0755 ) == 0 ) {
            madeFolder = true;
        } else if ( errno != EEXIST ) {
            throw Error( "Cannot make the folder '%s': %s", folder.c_str(), strerror( errno ) );
        }
        struct stat info;
        if ( stat( folder.c_str(), &info ) != 0 || !S_ISDIR( info.st_mode ) ) {
            throw Error( "Cannot write into '%s': it is not a folder", folder.c_str() );
        }
        try {
            // A file is listed once made, so that a failure removes no file it did not make.
            sound.Open( folder + "/sound.wav", sampleRate );
            written.push_back( sound.path );
            const std::string indexPath = folder + "/frames.txt";
            index = fopen( indexPath.c_str(), "w" );
            if ( index == nullptr ) {
                throw Error( "Cannot write '%s': %s", indexPath.c_str(), strerror( errno ) );
            }
            written.push_back( indexPath );
            fprintf( index, "# frame time_ms position row\n" );
            frames = std::make_unique<PngFileQueue>( width, height );
        } catch ( const Error & ) {
            RemoveWritten();
            throw;
        }
    }
    ~FolderSink() override {
        if ( !finished ) {
            RemoveWritten();
        }
    }

    void Sound( const std::vector<Uint8> &bytes ) override { sound.Append( bytes ); }

    void Frame( const std::vector<uint8_t> &rgb, const FrameInfo &info ) override {
        char name[32];
        snprintf( name, sizeof( name ), "/frame-%06lld.png", static_cast<long long>( info.frame ) );
        frames->Write( folder + name, rgb );
        written.push_back( folder + name );
        fprintf( index, "%lld %u %d %d\n", static_cast<long long>( info.frame ), info.timeMs, info.position,
                 info.row );
    }

    void Finish() override {
        frames->Wait();
        sound.Close();
        const bool closed = fclose( index ) == 0;
        index = nullptr;
        if ( !closed ) {
            throw Error( "Cannot write '%s/frames.txt': %s", folder.c_str(), strerror( errno ) );
        }
        finished = true;
    }

private:
    // Everything closed and what the capture made removed again.
    void RemoveWritten() {
        frames.reset();
        if ( index != nullptr ) {
            fclose( index );
            index = nullptr;
        }
        sound.Discard();
        for ( const std::string &path : written ) {
            remove( path.c_str() );
        }
        if ( madeFolder ) {
            rmdir( folder.c_str() );
        }
    }

    std::string folder;
    bool        madeFolder = false;     // the folder did not exist before
    std::vector<std::string> written;   // every file made in it, to remove when the capture fails
    WavFile     sound;
    FILE *      index = nullptr;        // frames.txt, owned
    std::unique_ptr<PngFileQueue> frames;
    bool        finished = false;
};

// H.264 and AAC in an MP4 file: the frames and the sound piped into ffmpeg as they come.
class VideoSink : public FrameSink {
public:
    VideoSink( const std::string &path, int fps, int width, int height, int sampleRate ) {
        video.Open( path, fps, width, height, sampleRate );
    }

    void Sound( const std::vector<Uint8> &bytes ) override { video.WriteSound( bytes ); }
    void Frame( const std::vector<uint8_t> &rgb, const FrameInfo & ) override { video.WriteFrame( rgb ); }
    void Finish() override { video.Finish(); }

private:
    FfmpegVideo video;
};

// The one frame asked for, in a PNG file. The file is made at once, so that an unwritable name
// is told before the run, and removed again when the run ends without the frame.
class PictureSink : public FrameSink {
public:
    PictureSink( const std::string &path, int width, int height ) : path( path ), width( width ), height( height ) {
        WriteWholeFile( path, "" );
    }
    ~PictureSink() override {
        if ( !written ) {
            remove( path.c_str() );
        }
    }

    void Sound( const std::vector<Uint8> & ) override {}
    void Frame( const std::vector<uint8_t> &rgb, const FrameInfo & ) override {
        WriteWholeFile( path, EncodePng( rgb, width, height ) );
        written = true;
    }
    void Finish() override {}

private:
    std::string path;
    int         width;                  // px
    int         height;                 // px
    bool        written = false;
};

}  // namespace

std::unique_ptr<FrameSink> OpenFrameSink( const CaptureOptions &options, int sampleRate ) {
    switch ( options.kind ) {
    case OutputKind::Video:
        return std::make_unique<VideoSink>( options.output, options.fps, options.width, options.height, sampleRate );
    case OutputKind::Picture:
        return std::make_unique<PictureSink>( options.output, options.width, options.height );
    case OutputKind::Folder:
        break;
    }
    return std::make_unique<FolderSink>( options.output, options.width, options.height, sampleRate );
}
