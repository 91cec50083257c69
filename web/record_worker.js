// The page's recorder in a Web Worker: a second instance of the page's module (its loader, its
// .wasm and its packed data, the same files the page loads) that records the show as the
// program does with `/REC file /FAST` and the options the page chose (web/web_record.cpp), as
// fast as it can, so that the page and the show playing in it are not held up.
//
// The page sends one message, { start: job }:
//   words   the option words, /REC and its file first
//   loader  the module's loader: an address to load, or its text (the page in one file)
//   urls    the addresses of index.wasm and index.data, where the loader asks for them
//   wasm, data  their bytes instead (the page in one file)
// and hears back, in this order: { ready, total } once the recording runs; { chunk } for
// each part of the file as it is done (an ArrayBuffer, handed over); { progress, frames } a
// few times a second; at the end { done, code, frames, size, report, head, rest, memory }: the
// file's first part and its last ones, which the page puts around the chunks, and the module's
// memory; or { failed, memory,
// text } when the module could not run (memory: because memory lacked).
// The page cancels a recording by ending the worker.
//
// The file's bytes never lie in one buffer: they leave in parts of CHUNK_BYTES as they are
// done. The first part stays here until the end, since the file's header, at its start, is
// rewritten in place as the recording goes and at its close.
'use strict';

const CHUNK_BYTES = 1 << 20;
const PASSES_A_BATCH = 35;  // half a second of the show between two looks at the clock
const PROGRESS_MS = 200;

// The file as the recorder writes it, through the operations of its writer's destination:
// the next bytes; a rewrite in place of bytes already written (the header's fields, a video
// chunk's size once its data is written), which must still lie here: in the first part, or in
// the last two, the one being filled and the one before it, so that a rewrite may reach at
// least a whole part back; after a failed write, the bytes held and a cut within the part
// being filled; the close.
class FileSink {
  constructor() {
    this.head = new Uint8Array(CHUNK_BYTES);  // bytes 0 .. CHUNK_BYTES - 1, kept to the end
    this.previous = null;                     // the part before the one being filled
    this.part = this.head;                    // the part being filled
    this.partStart = 0;                       // its place in the file
    this.end = 0;                             // bytes written
  }

  write(from) {
    for (let done = 0; done < from.length;) {
      const room = this.part.length - (this.end - this.partStart);
      const n = Math.min(room, from.length - done);
      this.part.set(from.subarray(done, done + n), this.end - this.partStart);
      this.end += n;
      done += n;
      if (this.end - this.partStart === this.part.length) this.nextPart();
    }
    return true;
  }

  patch(at, from) {
    if (at + from.length > this.end) return false;  // a rewrite running past the end
    const held = [[0, this.head], [this.partStart, this.part]];
    if (this.previous) held.push([this.partStart - this.previous.length, this.previous]);
    for (const [start, part] of held) {
      if (at >= start && at + from.length <= start + part.length) {
        part.set(from, at - start);
        return true;
      }
    }
    return false;  // bytes the page already holds
  }

  measure() { return this.end; }

  cut(size) {
    if (size > this.end || size < this.partStart) return false;
    this.end = size;
    return true;
  }

  close() { return true; }

  nextPart() {
    if (this.part !== this.head) {
      if (this.previous) postMessage({ chunk: this.previous.buffer }, [this.previous.buffer]);
      this.previous = this.part;
    }
    this.partStart = this.end;
    this.part = new Uint8Array(CHUNK_BYTES);
  }

  // The first part, and the parts still here after it, as far as the file goes.
  finish() {
    const head = this.head.slice(0, Math.min(this.end, this.head.length)).buffer;
    const rest = [];
    if (this.previous) rest.push(this.previous.buffer);
    if (this.part !== this.head) rest.push(this.part.slice(0, this.end - this.partStart).buffer);
    return { head, rest };
  }
}

let sink = null;

// The file named after /REC, in the module's file system: a regular file (as the recorder
// requires of its output) whose writes and seeks go to the sink instead of its own storage, so
// the recorder's C streams write through it as into a file while it stays empty.
function makeFile(name) {
  const path = '/' + name;
  FS.writeFile(path, new Uint8Array(0));
  const node = FS.lookupPath(path).node;
  const errno = (code) => new FS.ErrnoError(code);
  node.stream_ops = Object.assign({}, node.stream_ops, {
    read: () => { throw errno(28); },
    write: (stream, buffer, offset, length, position) => {
      const at = position === undefined ? stream.position : position;
      const bytes = buffer.subarray(offset, offset + length);
      if (!(at === sink.end ? sink.write(bytes) : sink.patch(at, bytes))) throw errno(29);
      return length;
    },
    llseek: (stream, offset, whence) => {
      const position = whence === 0 ? offset : whence === 1 ? stream.position + offset : sink.end + offset;
      if (position < 0) throw errno(28);
      return position;
    },
  });
}

function fail(text, memory) {
  postMessage({ failed: true, memory: !!memory, text: String(text) });
  close();
}

function isMemoryFailure(what) {
  return what instanceof RangeError || /memory|OOM|allocat/i.test(String(what && what.message || what));
}

function record(job) {
  const M = self.Module;
  const bytes = new TextEncoder().encode(job.words.join('\n') + '\0');
  if (bytes.length > M._web_record_words_size()) return fail('les options sont trop longues');
  M.HEAPU8.set(bytes, M._web_record_words());
  sink = new FileSink();
  makeFile(job.words[1]);
  if (!M._web_record_open()) return fail("le spectacle n'a pas pu démarrer");
  const total = M._web_record_total();
  postMessage({ ready: true, total });
  let told = performance.now();
  while (M._web_record_run(PASSES_A_BATCH)) {
    const now = performance.now();
    if (now - told >= PROGRESS_MS) {
      told = now;
      postMessage({ progress: true, frames: M._web_record_frames() });
    }
  }
  const code = M._web_record_close();
  const text = M.HEAPU8.subarray(M._web_record_report());
  const report = new TextDecoder().decode(text.subarray(0, text.indexOf(0)));
  const { head, rest } = sink.finish();
  postMessage({ done: true, code, frames: M._web_record_frames(), size: sink.end, report, head, rest,
                memory: M.HEAPU8.length }, [head, ...rest]);
  close();
}

function start(job) {
  self.Module = {
    locateFile: (name) => (job.urls && job.urls[name]) || name,
    print: () => {},
    printErr: (text) => postMessage({ log: String(text) }),
    onAbort: (what) => fail(what, isMemoryFailure(what)),
    onRuntimeInitialized: () => {
      try {
        record(job);
      } catch (e) {
        fail(e && e.stack || e, isMemoryFailure(e));
      }
    },
  };
  if (job.wasm) self.Module.wasmBinary = job.wasm;
  if (job.data) self.Module.getPreloadedPackage = () => job.data;
  try {
    if (job.loaderText) (0, eval)(job.loaderText);
    else importScripts(job.loader);
  } catch (e) {
    fail(e && e.stack || e, isMemoryFailure(e));
  }
}

self.onmessage = (e) => {
  if (e.data && e.data.start && !self.Module) start(e.data.start);
};
