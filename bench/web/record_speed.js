// A whole-show recording made by the web page (demo.record in headless Chromium, its worker
// running a second instance of the module) against the native program's serial recorder
// (`demo /REC file /FAST` with DEMO_JOBS=1), in turns, several runs each: the wall times, their
// ratio, and the file compared byte for byte (SHA-256 of both, after the last run). While the
// page records, the memory of the browser's processes (their proportional set sizes) is
// sampled from /proc: the peak of the page's renderer (which holds the page and its worker),
// of the browser's own process (which keeps the Blob's parts) and of all of them together,
// against what they held before the recording; and the worker's module memory.
// Usage: node bench/web/record_speed.js [build-dir] [runs]
'use strict';
const { spawnSync } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { Browser, findBrowser, serve, sleep } = require('../../tests/web/cdp.js');

const build = path.resolve(process.argv[2] || 'build');
const runs = Number(process.argv[3] || 3);
const pageDir = path.join(build, 'wasm', 'page');
const serveScript = path.join(__dirname, '..', '..', 'web', 'serve.js');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'demo-record-speed-'));

function nativeRecording() {
  const t0 = process.hrtime.bigint();
  const r = spawnSync(path.join(build, 'demo'), ['/REC', 'spectacle.avi', '/FAST'], {
    cwd: work, stdio: ['ignore', 'pipe', 'inherit'], encoding: 'utf8',
    env: Object.assign({}, process.env, { DEMO_VIDEO: 'none', DEMO_AUDIO: 'none', DEMO_JOBS: '1' }),
  });
  const seconds = Number(process.hrtime.bigint() - t0) / 1e9;
  if (r.status !== 0) throw new Error('the program failed: ' + r.stdout);
  return seconds;
}

// The browser's processes: the one started and every process under it, with their kind.
function processTree(root) {
  const children = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(name));
    } catch (e) { /* gone */ }
  }
  const all = [];
  for (const todo = [root]; todo.length;) {
    const pid = todo.pop();
    all.push(pid);
    todo.push(...(children.get(pid) || []));
  }
  return all;
}
// A process's proportional share of the memory it holds (shared pages divided among their
// holders), so that the processes' figures add up.
function pssOf(pid) {
  try {
    const m = /^Pss:\s+(\d+) kB/m.exec(fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
    return m ? Number(m[1]) * 1024 : 0;
  } catch (e) {
    return 0;
  }
}
// The browser's own process has no --type; its helpers name theirs.
function kindOf(pid) {
  try {
    const m = /--type=([a-z-]+)/.exec(fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8'));
    return m ? m[1] : 'browser';
  } catch (e) {
    return 'gone';
  }
}
function memorySample(root) {
  const sample = { total: 0, browser: 0, renderer: 0 };
  for (const pid of processTree(root)) {
    const rss = pssOf(pid), kind = kindOf(pid);
    sample.total += rss;
    if (kind === 'browser') sample.browser += rss;
    if (kind === 'renderer') sample.renderer = Math.max(sample.renderer, rss);
  }
  return sample;
}

const mb = (bytes) => (bytes / 1048576).toFixed(0) + ' MB';
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function main() {
  const server = await serve(serveScript, pageDir);
  const browser = new Browser(findBrowser());
  try {
    const page = await browser.open(server.url, 1280, 1000);
    await page.until('window.demo && demo.state().ready', 60000, 'the page to load');
    const root = browser.process.pid;
    const native = [], web = [], peaks = [];
    let first = null, before = null, workerMemory = 0;
    for (let run = 0; run < runs; run++) {
      native.push(nativeRecording());
      await sleep(500);
      before = memorySample(root);
      if (!first) first = before;
      const peak = { total: 0, browser: 0, renderer: 0 };
      let recording = true;
      const sampler = (async () => {
        while (recording) {
          const s = memorySample(root);
          for (const k of Object.keys(peak)) peak[k] = Math.max(peak[k], s[k]);
          await sleep(50);
        }
      })();
      const r = await page.evaluate(`(async () => {
        const t0 = performance.now();
        window.recorded = await demo.record({});
        return { ms: performance.now() - t0, size: recorded.size, workerMemory: demo.recording().workerMemory };
      })()`);
      recording = false;
      await sampler;
      web.push(r.ms / 1000);
      peaks.push(peak);
      workerMemory = r.workerMemory;
      console.log(`run ${run + 1}: native ${native[run].toFixed(2)} s, page ${(r.ms / 1000).toFixed(2)} s, ` +
                  `${r.size} bytes; peak renderer ${mb(peak.renderer)}, browser ${mb(peak.browser)}, all ${mb(peak.total)}`);
      if (run === runs - 1) {  // last: the whole file read back in the page would weigh on the next
        const sha = await page.evaluate(`recorded.arrayBuffer().then((b) => crypto.subtle.digest('SHA-256', b)).then((d) =>
          Array.from(new Uint8Array(d), (x) => x.toString(16).padStart(2, '0')).join(''))`);
        const want = crypto.createHash('sha256').update(fs.readFileSync(path.join(work, 'spectacle.avi'))).digest('hex');
        console.log(`the page's file ${sha === want ? 'equals' : 'DIFFERS FROM'} the program's (sha256 ${sha.slice(0, 16)}…)`);
      }
      // The file let go of, and collected, so that the next run starts from the same memory.
      await page.evaluate('window.recorded = null');
      await page.send('HeapProfiler.collectGarbage');
    }
    const n = median(native), w = median(web);
    console.log(`median of ${runs}: native serial ${n.toFixed(2)} s, page ${w.toFixed(2)} s, ratio ${(w / n).toFixed(2)}x`);
    const worst = (k) => Math.max(...peaks.map((p) => p[k]));
    console.log(`memory before the first recording: renderer ${mb(first.renderer)}, browser ${mb(first.browser)}, ` +
                `all ${mb(first.total)}; before the last: all ${mb(before.total)}`);
    console.log(`peak while recording: renderer ${mb(worst('renderer'))}, browser ${mb(worst('browser'))}, all ${mb(worst('total'))}; ` +
                `the worker's module memory ${mb(workerMemory)}`);
  } finally {
    await browser.close();
    server.stop();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
