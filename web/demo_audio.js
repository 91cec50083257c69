// The show's sound in the page: an AudioWorklet processor fed with each pass's 315 samples
// (22050 Hz, mono, as floats) by the page's host. It holds back until a small buffer is queued
// so that the uneven arrival of passes (one animation frame runs one or two) never leaves it
// dry, plays silence and buffers again after an underrun, and drops what is queued when told
// (a pause or a jump), so that sound and picture stay together; asked, it reports what it has
// played, answering with the request's number. At the context's own rate of 22050 Hz the
// samples are played as they are; at another rate they are interpolated.
class DemoSound extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const o = options.processorOptions || {};
    this.prebuffer = o.prebuffer || 1024;
    this.step = (o.sourceRate || 22050) / sampleRate;  // source samples per output sample
    this.chunks = [];    // Float32Arrays, oldest first
    this.offset = 0;     // read position in the first chunk (fractional when resampling)
    this.queued = 0;     // samples queued from the read position on
    this.waiting = true; // buffering before playing
    this.played = 0;     // source samples played
    this.underruns = 0;
    this.dropped = 0;    // samples dropped by flushes and overflows
    this.port.onmessage = (e) => this.receive(e.data);
  }

  receive(message) {
    if (message.samples) {
      this.chunks.push(message.samples);
      this.queued += message.samples.length;
      // Far more than the buffer means the page ran ahead of the sound (a stall of the audio
      // thread): keep the newest.
      while (this.queued > 8 * this.prebuffer && this.chunks.length > 1) this.dropFirst();
    }
    if (message.flush) {
      while (this.chunks.length) this.dropFirst();
      this.waiting = true;
    }
    if (message.report) {
      this.port.postMessage({ report: message.report, played: this.played, underruns: this.underruns,
                              queued: this.queued, dropped: this.dropped });
    }
  }

  dropFirst() {
    const first = this.chunks.shift();
    const left = first.length - Math.floor(this.offset);
    this.queued -= left;
    this.dropped += left;
    this.offset = 0;
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    if (this.waiting && this.queued >= this.prebuffer) this.waiting = false;
    let i = 0;
    if (!this.waiting) {
      for (; i < out.length && this.chunks.length; i++) {
        const chunk = this.chunks[0];
        const at = Math.floor(this.offset);
        let v = chunk[at];
        if (this.step !== 1) {
          const next = at + 1 < chunk.length ? chunk[at + 1] : (this.chunks[1] ? this.chunks[1][0] : v);
          v += (next - v) * (this.offset - at);
        }
        out[i] = v;
        this.offset += this.step;
        const used = Math.floor(this.offset) - at;
        this.queued -= used;
        this.played += used;
        if (this.offset >= chunk.length) {
          this.offset -= chunk.length;
          this.chunks.shift();
        }
      }
      if (i < out.length) {
        this.underruns++;
        this.waiting = true;
      }
    }
    out.fill(0, i);
    return true;
  }
}

registerProcessor('demo-sound', DemoSound);
