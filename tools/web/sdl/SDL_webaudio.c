/* SDL 1.2 audio driver for the browser: a WebAudio context at the asked rate and an
   AudioWorklet node (orbivolta-worklet.js next to the page, or Module.workletUrl) that plays
   the chunks posted to it over its port. When its queue runs low the worklet asks for more; the
   page's one thread then runs SDL's callback for one device buffer and posts it. No audio thread
   is started. Where the page is no secure context (plain http from another host) there is no
   AudioWorklet: a ScriptProcessorNode plays the same chunks instead, its callback on the page's
   thread asking for them itself.

   At each request the driver also measures what lies between that buffer and the speaker: the
   frames still queued before it (in the worklet: those posted, less those it has played,
   advanced to the context's present time; with the script processor: those not yet handed to
   it and those it was handed that the context has not yet rendered) plus the context's own
   output delay, the larger of what getOutputTimestamp() maps and outputLatency + baseLatency.
   It keeps the measurement in Module.webAudio.latencyUs, the way the delay was found in
   Module.webAudio.latencySource (1: the output timestamp, 2: outputLatency + baseLatency,
   3: baseLatency alone, 4: Firefox's usual delay on Linux + baseLatency, see below) and which
   node plays in Module.webAudio.player (1: the worklet, 2: the script processor). */
#include "SDL_config.h"

#include <emscripten.h>

#include "SDL_audio.h"
#include "SDL_audio_c.h"
#include "SDL_sysaudio.h"

#define _THIS SDL_AudioDevice *this

/* The worklet asks for the next buffer when fewer frames than this are left to play. */
#define WEBAUD_LOW_WATER 2048

struct SDL_PrivateAudioData {
    /* One device buffer of interleaved samples, allocated on open and freed on close; NULL in
       between. */
    Uint8 *mixbuf;
};

/* The exported mix function takes no argument, so the open device is found through this pointer.
   One device at a time can be registered. */
static SDL_AudioDevice *webAudioDevice = NULL;

/* Called on the worklet's request: one device buffer of samples, mixed now. */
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

/* Opens the context and its player: 1 when it is on its way, 0 with no WebAudio. */
EM_JS(int, WebAudioOpen, (int rate, int frames, int channels, int sixteen, int lowWater), {
    var AudioContextType = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextType) return 0;
    var context;
    try { context = new AudioContextType({ sampleRate: rate }); } catch (e) { return 0; }
    /* AudioWorklet exists only in a secure context (https, or http on this machine). */
    var worklet = !!context.audioWorklet && typeof AudioWorkletNode !== 'undefined';
    if (!worklet && !context.createScriptProcessor) { context.close(); return 0; }
    var web = { context: context, node: null, player: worklet ? 1 : 2, posted: 0, requests: 0, starved: 0,
                latencyUs: -1, latencySource: 0, outputDelayMs: -1, stampDelayMs: -1, outputLatencyMs: -1 };
    var settledSeconds = 2;
    /* Firefox reads outputLatency by asking its sound server, holding its audio graph's lock all
       the while, and makes getOutputTimestamp() of two such reads (so its stamp says nothing that
       outputLatency does not). On Linux the server runs the audio callback under PulseAudio's
       lock, the one that request waits for, and the callback needs the graph's lock: a callback
       that comes during a read waits for ever, and so does the page's thread (on two busy cores
       one run in two hung with a read at every request, one in fifteen with one read 2 s in).
       So Firefox's stamp is never read; on Linux neither is its outputLatency, the delay taken
       as the 48 ms it reads there settled (42 to 50); elsewhere outputLatency is read until it
       first answers. */
    var firefox = navigator.userAgent.indexOf('Firefox/') >= 0;
    var firefoxLinux = firefox && navigator.userAgent.indexOf('Linux') >= 0;
    var firefoxLinuxDelay = 0.048;
    Module['webAudio'] = web;

    /* What the context holds beyond the player: seconds, and how it was found. Of the output
       timestamp's delay and the reported latencies the larger counts: a browser may map the
       timestamp to the rendered frame (0 delay) while it reports outputLatency, or the reverse.
       outputLatency is read only once the context has played for a while: while the stream is
       still filling Firefox's says anything from 17 to 50 ms; settled, 42 to 50 on PulseAudio. */
    function outputDelay() {
        var best = [context.baseLatency > 0 ? context.baseLatency : 0, 3];
        if (firefoxLinux) return [best[0] + firefoxLinuxDelay, 4];
        if (context.currentTime >= settledSeconds) {
            if (!firefox || !(web.outputLatencyMs > 0)) web.outputLatencyMs = (context.outputLatency || 0) * 1000;
            var latency = web.outputLatencyMs / 1000;
            if (latency > 0) best = [latency + best[0], 2];
        }
        if (context.getOutputTimestamp && !firefox) {
            var stamp = context.getOutputTimestamp();
            if (stamp.contextTime > 0 && stamp.performanceTime > 0) {
                var heard = stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000;
                var delay = context.currentTime - heard;
                web.stampDelayMs = delay * 1000;
                if (delay < 0.5 && delay > best[0]) best = [delay, 1];
            }
        }
        return best;
    }

    /* One device buffer mixed now, with the measurement of the queue ahead of it (frames queued
       before it that the context has not rendered yet); null once the device is gone. */
    function mix(aheadFrames) {
        var delay = outputDelay();
        web.latencyUs = (aheadFrames / context.sampleRate + delay[0]) * 1e6;
        web.latencySource = delay[1];
        web.outputDelayMs = delay[0] * 1000;
        web.requests += 1;
        var pointer = Module['_SDL_WebAudioMix']();
        if (!pointer) return null;
        var chunk = new Float32Array(frames * channels);
        var count = frames * channels;
        if (sixteen) {
            var base = pointer >> 1;
            for (var i = 0; i < count; ++i) chunk[i] = HEAP16[base + i] / 32768;
        } else {
            for (var j = 0; j < count; ++j) chunk[j] = (HEAPU8[pointer + j] - 128) / 128;
        }
        web.posted += frames;
        return chunk;
    }

    if (worklet) {
        /* The worklet's count of frames played, advanced by what the context has rendered since
           it was sent; never more than was posted (a starved worklet plays silence). */
        var request = function (message) {
            var rendered = Math.round(context.currentTime * context.sampleRate);
            var played = Math.min(message.played + Math.max(0, rendered - message.atFrame), web.posted);
            web.starved = message.starved;
            if (!web.node) return;
            var chunk = mix(web.posted - played);
            if (chunk) web.node.port.postMessage(chunk, [chunk.buffer]);
        };
        var url = Module['workletUrl'] || 'orbivolta-worklet.js';
        context.audioWorklet.addModule(url).then(function () {
            if (Module['webAudio'] !== web) return;   /* closed meanwhile */
            var node = new AudioWorkletNode(context, 'orbivolta-output', {
                numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [channels],
                processorOptions: { channels: channels, lowWater: lowWater } });
            node.port.onmessage = function (event) { request(event.data); };
            node.connect(context.destination);
            web.node = node;
        }).catch(function (error) {
            console.error('The audio worklet ' + url + ' did not load: ' + error);
        });
    } else {
        /* The script processor's callback takes lowWater frames a time from the chunks, mixing
           the next one first when they would not last; then, as the worklet does, it asks for
           one more when fewer than lowWater frames are left. What it hands over plays from the
           event's playbackTime on. */
        var chunks = [], offset = 0, queued = 0, handedUntil = 0;
        var ahead = function () {
            return queued + Math.max(0, handedUntil - context.currentTime) * context.sampleRate;
        };
        var take = function () {
            var chunk = mix(ahead());
            if (!chunk) return false;
            chunks.push(chunk);
            queued += frames;
            return true;
        };
        var node = context.createScriptProcessor(lowWater, 0, channels);
        node.onaudioprocess = function (event) {
            var output = event.outputBuffer, length = output.length;
            handedUntil = event.playbackTime;
            while (queued < length && take()) {}
            var done = 0;
            while (done < length && chunks.length > 0) {
                var chunk = chunks[0];
                var count = Math.min(length - done, frames - offset);
                for (var c = 0; c < output.numberOfChannels; ++c) {
                    var samples = output.getChannelData(c), source = Math.min(c, channels - 1);
                    for (var i = 0; i < count; ++i) samples[done + i] = chunk[(offset + i) * channels + source];
                }
                done += count;
                offset += count;
                if (offset === frames) { chunks.shift(); offset = 0; }
            }
            for (var d = 0; d < output.numberOfChannels; ++d) output.getChannelData(d).fill(0, done);
            queued -= done;
            web.starved += length - done;
            handedUntil = event.playbackTime + length / context.sampleRate;
            if (queued < lowWater) take();
        };
        node.connect(context.destination);
        web.node = node;
    }
    if (context.state !== 'running') context.resume().catch(function () {});
    return 1;
});

static int WEBAUD_OpenAudio(_THIS, SDL_AudioSpec *granted)
{
    int ok;
    if (granted->format != AUDIO_S16LSB && granted->format != AUDIO_U8) {
        granted->format = AUDIO_S16LSB;
    }
    if (granted->channels > 2) {
        granted->channels = 2;
    }
    SDL_CalculateAudioSpec(granted);
    this->hidden->mixbuf = (Uint8 *)SDL_malloc(granted->size);
    if (this->hidden->mixbuf == NULL) {
        SDL_OutOfMemory();
        return -1;
    }
    SDL_memset(this->hidden->mixbuf, granted->silence, granted->size);
    ok = WebAudioOpen(granted->freq, granted->samples, granted->channels, granted->format == AUDIO_S16LSB,
                      WEBAUD_LOW_WATER);
    if (ok != 1) {
        SDL_free(this->hidden->mixbuf);
        this->hidden->mixbuf = NULL;
        SDL_SetError("No WebAudio in this browser");
        return -1;
    }
    webAudioDevice = this;
    /* 1: the driver calls back by itself, SDL starts no thread. */
    return 1;
}

static void WEBAUD_CloseAudio(_THIS)
{
    EM_ASM({
        var web = Module['webAudio'];
        if (web) {
            if (web.node && web.node.port) { web.node.port.postMessage('close'); web.node.port.onmessage = null; }
            if (web.node && web.node.onaudioprocess) web.node.onaudioprocess = null;
            if (web.node) web.node.disconnect();
            web.context.close();
            Module['webAudio'] = null;
        }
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
