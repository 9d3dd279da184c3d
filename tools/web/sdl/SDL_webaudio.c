/* SDL 1.2 audio driver for the browser: a WebAudio context at the asked rate and a script
   processor of the asked buffer length; each of its callbacks runs SDL's callback on the page's
   one thread and hands the samples to WebAudio. No audio thread is started. */
#include "SDL_config.h"

#include <emscripten.h>

#include "SDL_audio.h"
#include "SDL_audio_c.h"
#include "SDL_sysaudio.h"

#define _THIS SDL_AudioDevice *this

struct SDL_PrivateAudioData {
    /* One device buffer of interleaved samples, allocated on open and freed on close; NULL in
       between. */
    Uint8 *mixbuf;
};

/* The exported mix function takes no argument, so the open device is found through this pointer.
   One device at a time can be registered. */
static SDL_AudioDevice *webAudioDevice = NULL;

/* Called by the script processor: one device buffer of samples, mixed now. */
EMSCRIPTEN_KEEPALIVE Uint8 *SDL_WebAudioMix(void)
{
    SDL_AudioDevice *audio = webAudioDevice;
    const SDL_AudioSpec *format;
    /* NULL makes the page's script output silence. */
    if (audio == NULL || audio->hidden->mixbuf == NULL) {
        return NULL;
    }
    /* The format the device was opened with: SDL's own field of the device. */
    format = &audio->spec;
    /* Silence goes in first, so a paused or disabled device plays nothing instead of repeating the
       last buffer. For unsigned 8-bit samples silence is 128, not 0. */
    SDL_memset(audio->hidden->mixbuf, format->silence, format->size);
    if (!audio->paused && audio->enabled) {
        format->callback(format->userdata, audio->hidden->mixbuf, (int)format->size);
    }
    return audio->hidden->mixbuf;
}

static int WEBAUD_OpenAudio(_THIS, SDL_AudioSpec *granted)
{
    int ok;
    /* The script below decodes just these two formats, so others are replaced by signed 16-bit. */
    if (granted->format != AUDIO_S16LSB && granted->format != AUDIO_U8) {
        granted->format = AUDIO_S16LSB;
    }
    if (granted->channels > 2) {
        granted->channels = 2;
    }
    /* Must follow the changes above, since it derives size and silence from them: 1024 frames of
       16-bit stereo make 4096 bytes. */
    SDL_CalculateAudioSpec(granted);
    this->hidden->mixbuf = (Uint8 *)SDL_malloc(granted->size);
    if (this->hidden->mixbuf == NULL) {
        SDL_OutOfMemory();
        return -1;
    }
    SDL_memset(this->hidden->mixbuf, granted->silence, granted->size);
    ok = EM_ASM_INT({
        var AudioContextType = window.AudioContext || window.webkitAudioContext;
        if (!AudioContextType) return 0;
        var context;
        try { context = new AudioContextType({ sampleRate: $0 }); } catch (e) { return 0; }
        var frames = $1; var channels = $2; var sixteen = $3;
        var node = context.createScriptProcessor(frames, 0, channels);
        node.onaudioprocess = function (event) {
            /* Mixes once per event, before the channel loop; a call per channel would advance the
               sound twice as fast in stereo. */
            var pointer = Module['_SDL_WebAudioMix']();
            var output = event.outputBuffer;
            for (var c = 0; c < channels; ++c) {
                var samples = output.getChannelData(c);
                if (!pointer) { samples.fill(0); continue; }
                if (sixteen) {
                    /* HEAP16 is indexed in 16-bit units, hence the halved address. Channels are
                       interleaved: in stereo, frame 3 of channel 1 is at index 1 + 3 * 2 = 7.
                       Dividing by 32768 maps 16384 to 0.5. */
                    var base = (pointer >> 1) + c;
                    for (var i = 0; i < frames; ++i) samples[i] = HEAP16[base + i * channels] / 32768;
                } else {
                    var base8 = pointer + c;
                    /* Unsigned samples are centred on 128: 128 becomes 0, and 0 becomes -1. */
                    for (var j = 0; j < frames; ++j) samples[j] = (HEAPU8[base8 + j * channels] - 128) / 128;
                }
            }
        };
        node.connect(context.destination);
        Module['webAudio'] = {}; Module['webAudio'].context = context; Module['webAudio'].node = node;
        if (context.state !== 'running') context.resume().catch(function () {});
        return 1;
    }, granted->freq, granted->samples, granted->channels, granted->format == AUDIO_S16LSB);
    if (!ok) {
        SDL_free(this->hidden->mixbuf);
        this->hidden->mixbuf = NULL;
        SDL_SetError("No WebAudio in this browser");
        return -1;
    }
    /* Registered last, so a failed open never leaves this device behind for the mix function. */
    webAudioDevice = this;
    /* 1: the driver calls back by itself, SDL starts no thread. */
    return 1;
}

static void WEBAUD_CloseAudio(_THIS)
{
    /* The page's node is disconnected and its handler cleared before the buffer is freed, so no
       later event asks for samples from it. */
    EM_ASM({
        var web = Module['webAudio'];
        if (web) { web.node.disconnect(); web.node.onaudioprocess = null; web.context.close(); Module['webAudio'] = null; }
    });
    webAudioDevice = NULL;
    SDL_free(this->hidden->mixbuf);
    this->hidden->mixbuf = NULL;
}

/* Waiting, playing and fetching the buffer are steps of SDL's audio thread loop, which does not
   run here; samples leave through SDL_WebAudioMix. */
static void WEBAUD_WaitAudio(_THIS) { (void)this; }
static void WEBAUD_PlayAudio(_THIS) { (void)this; }
static Uint8 *WEBAUD_GetAudioBuf(_THIS) { return this->hidden->mixbuf; }

static int WEBAUD_Available(void) { return 1; }

/* Frees the two blocks made by WEBAUD_CreateDevice; the mix buffer belongs to WEBAUD_CloseAudio. */
static void WEBAUD_DeleteDevice(SDL_AudioDevice *device)
{
    SDL_free(device->hidden);
    SDL_free(device);
}

static SDL_AudioDevice *WEBAUD_CreateDevice(int devindex)
{
    SDL_AudioDevice *device;
    (void)devindex;
    /* Zeroed memory matters: mixbuf starts as NULL, and the entries not set below stay NULL. */
    device = (SDL_AudioDevice *)SDL_calloc(1, sizeof(SDL_AudioDevice));
    if (device != NULL) {
        device->hidden = (struct SDL_PrivateAudioData *)SDL_calloc(1, sizeof(*device->hidden));
    }
    /* Covers both failures: device is either NULL or has no hidden block, so freeing device alone
       is enough. */
    if (device == NULL || device->hidden == NULL) {
        SDL_OutOfMemory();
        SDL_free(device);
        return NULL;
    }
    device->OpenAudio = WEBAUD_OpenAudio;
    device->WaitAudio = WEBAUD_WaitAudio;
    device->PlayAudio = WEBAUD_PlayAudio;
    device->GetAudioBuf = WEBAUD_GetAudioBuf;
    device->CloseAudio = WEBAUD_CloseAudio;
    device->free = WEBAUD_DeleteDevice;
    return device;
}

/* SDL's entry for this driver: the name it is selected by, a description, the availability test
   and the constructor. */
AudioBootStrap WEBAUDIO_bootstrap = {
    "webaudio", "WebAudio", WEBAUD_Available, WEBAUD_CreateDevice
};
