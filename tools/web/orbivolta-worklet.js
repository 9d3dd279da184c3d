// The page's audio output: plays the chunks of interleaved float samples the page posts over
// the node's port, in order, and asks for the next chunk whenever less than lowWater frames are
// left to play. With each request it says how many frames it has played from its chunks and at
// which frame of the context it said so, so that the page knows what is still queued here.
class OrbivoltaOutput extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.channels = options.processorOptions.channels;
    this.lowWater = options.processorOptions.lowWater;
    this.chunks = [];
    this.offset = 0;          // frames of chunks[0] already played
    this.queued = 0;          // frames in chunks, less offset
    this.played = 0;          // frames played from chunks since the start
    this.starved = 0;         // render frames that found no chunk
    this.asked = false;       // a request is on its way and not answered yet
    this.closed = false;
    this.port.onmessage = (event) => {
      if (event.data === 'close') {
        this.closed = true;
        return;
      }
      this.chunks.push(event.data);
      this.queued += event.data.length / this.channels;
      this.asked = false;
    };
  }

  process(inputs, outputs) {
    const output = outputs[0];
    const frames = output[0].length;
    let done = 0;
    while (done < frames && this.chunks.length > 0) {
      const chunk = this.chunks[0];
      const chunkFrames = chunk.length / this.channels;
      const take = Math.min(frames - done, chunkFrames - this.offset);
      for (let c = 0; c < output.length; ++c) {
        const source = Math.min(c, this.channels - 1);
        const samples = output[c];
        for (let i = 0; i < take; ++i) samples[done + i] = chunk[(this.offset + i) * this.channels + source];
      }
      done += take;
      this.offset += take;
      if (this.offset === chunkFrames) {
        this.chunks.shift();
        this.offset = 0;
      }
    }
    for (let c = 0; c < output.length; ++c) output[c].fill(0, done);
    this.queued -= done;
    this.played += done;
    this.starved += frames - done;
    if (!this.asked && !this.closed && this.queued < this.lowWater) {
      this.asked = true;
      this.port.postMessage({ played: this.played, starved: this.starved, atFrame: currentFrame + frames });
    }
    return !this.closed;
  }
}

registerProcessor('orbivolta-output', OrbivoltaOutput);
