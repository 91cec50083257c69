// Makes the page as one file (show.html) from the built page's folder: the page's host and its
// recorder inline, and the module's loader, its .wasm and its packed data carried inside,
// gzip-compressed and in base64, unpacked in the browser before the loader runs, which then
// fetches nothing; the sound worklet as a data: address; the recorder's worker as a text, with
// which the recorder starts its worker and hands it the unpacked loader, .wasm and data. So the
// file plays and records opened from disk (file://) with no server, and can be handed over alone.
// Usage: node one_file.js PAGE_DIR OUT.html
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const [pageDir, out] = process.argv.slice(2);
if (!pageDir || !out) {
  console.error('usage: node one_file.js PAGE_DIR OUT.html');
  process.exit(2);
}
const read = (name) => fs.readFileSync(path.join(pageDir, name));
const packed = (name) => zlib.gzipSync(read(name), { level: 9 }).toString('base64');
// A script's text inline: nothing in it may close the element early.
function inline(name) {
  const text = read(name).toString('utf8');
  if (/<\/script/i.test(text)) throw new Error(name + ' holds "</script": it cannot be put inline');
  return text;
}

// Runs in the page, in place of the loader's own <script src>: unpacks what the loader would
// fetch and hands it over (the .wasm as Module.wasmBinary, the data through the file
// packager's getPreloadedPackage, the worklet as a data: address, all of them and the
// worker's text to the recorder as Module.recordFiles), then runs the loader.
function unpackInPage(files) {
  function unpack(text) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
    return new Response(stream).arrayBuffer();
  }
  if (typeof DecompressionStream !== 'function') {
    Module.onAbort("Ce navigateur n'a pas DecompressionStream, dont la page en un fichier a besoin.");
    return;
  }
  Promise.all([unpack(files.wasm), unpack(files.data), unpack(files.loader)])
    .then(([wasm, data, loader]) => {
      Module.wasmBinary = wasm;
      Module.getPreloadedPackage = (name) => (name === files.dataName ? data : null);
      // A page opened from disk has no origin of its own: a worklet from a blob: address would
      // be another origin's, one from a data: address is not.
      Module.soundWorklet = 'data:text/javascript;base64,' + files.worklet;
      const loaderText = new TextDecoder().decode(loader);
      const worker = new TextDecoder().decode(Uint8Array.from(atob(files.worker), (c) => c.charCodeAt(0)));
      Module.recordFiles = { loader: loaderText, wasm, data, worker };
      const script = document.createElement('script');
      script.textContent = loaderText;
      document.body.appendChild(script);
    }, (e) => Module.onAbort(String(e)));
}

const files = {
  wasm: packed('index.wasm'), data: packed('index.data'), worklet: read('demo_audio.js').toString('base64'),
  loader: packed('index.js'), dataName: 'index.data', worker: read('record_worker.js').toString('base64'),
};
let html = read('index.html').toString('utf8');
const seen = new Set();
html = html.replace(/<script\b[^>]*\bsrc="([^"]+)"[^>]*><\/script>/g, (tag, src) => {
  seen.add(src);
  if (src === 'demo_host.js' || src === 'demo_recording.js') return '<script>\n' + inline(src) + '</script>';
  if (src === 'index.js') {
    return '<script>\n(' + unpackInPage.toString() + ')(' + JSON.stringify(files) + ');\n</script>';
  }
  throw new Error('index.html loads ' + src + ', which this page does not know');
});
for (const needed of ['demo_host.js', 'demo_recording.js', 'index.js'])
  if (!seen.has(needed)) throw new Error('index.html does not load ' + needed);
fs.writeFileSync(out + '.part', html);
fs.renameSync(out + '.part', out);
