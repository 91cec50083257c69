// The page's recorder in headless Chromium against the native program: the files the page
// makes, through its form as a viewer would (and downloaded as the browser downloads them)
// and through demo.record, are byte for byte the ones `demo /REC file /FAST` writes with the
// same options in this test, and the page shows the program's two report lines. A recording
// runs in a worker while the show plays on; cancelled, it leaves no download, no worker and
// the show playing. Without Web Workers, or when the worker finds no memory, the page says so
// and gives the program's command. The page as one file, opened from disk, records too.
// Fails, never skips.
// Usage: node record_test.js PAGE_DIR SERVE_JS DEMO ONE_FILE
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { pathToFileURL } = require('url');
const { Browser, findBrowser, serve, sleep } = require('./cdp.js');
const { check, runChecks } = require('./checks.js');

const [pageDir, serveScript, demo, oneFile] = process.argv.slice(2);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'demo-record-'));
const downloads = path.join(scratch, 'downloads');
fs.mkdirSync(downloads);

// The recordings compared: the options as the form and demo.record take them, and the file
// name and words the program is given.
const CASES = [
  { what: '/SCENE 13', options: { scene: 13 }, file: 'spectacle-scene13.avi', words: ['/SCENE', '13'], frames: 967 },
  { what: '/SCENE 4 /TIME 0:10 /FADE 0:02', options: { scene: 4, time: '0:10', fade: '0:02' },
    file: 'spectacle-scene4-0m10s.avi', words: ['/SCENE', '4', '/TIME', '0:10', '/FADE', '0:02'], frames: 700 },
];

// The native program's recording in the scratch folder, under the page's file name, so that
// its report names the file as the page's does.
function nativeRecording(c) {
  const words = ['/REC', c.file, '/FAST', ...c.words];
  const report = execFileSync(demo, words, {
    cwd: scratch, encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'],
    env: Object.assign({}, process.env, { DEMO_VIDEO: 'none', DEMO_AUDIO: 'none' }),
  });
  const bytes = fs.readFileSync(path.join(scratch, c.file));
  fs.renameSync(path.join(scratch, c.file), path.join(scratch, 'native-' + c.file));
  return { command: 'demo ' + words.join(' '), report, bytes, sha: crypto.createHash('sha256').update(bytes).digest('hex') };
}

// Where two files part, for a failure's words.
function firstDifference(a, b) {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; i++) if (a[i] !== b[i]) return i;
  return a.length === b.length ? -1 : n;
}
function sameBytes(got, want, what) {
  const at = firstDifference(got, want);
  return check(at < 0, `${what}: ${got.length} bytes, the program's ${want.length}` + (at < 0 ? ', equal' : `, first differing at ${at}`));
}

// The browser's downloads, as it tells them.
function watchDownloads(browser) {
  const seen = { begun: [], done: new Map() };
  browser.listeners.push((m) => {
    if (m.method === 'Browser.downloadWillBegin') seen.begun.push(m.params);
    if (m.method === 'Browser.downloadProgress' && m.params.state !== 'inProgress') seen.done.set(m.params.guid, m.params.state);
  });
  return seen;
}
async function waitFor(test, timeoutMs, what) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const v = test();
    if (v) return v;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await sleep(50);
  }
}

// The page's workers, as the browser attaches them to the test (before they run, so that
// `prelude` may change what they find).
async function watchWorkers(browser, page, prelude) {
  const workers = { started: 0, running: new Set() };
  browser.listeners.push((m) => {
    if (m.sessionId !== page.sessionId) return;
    if (m.method === 'Target.attachedToTarget' && m.params.targetInfo.type === 'worker') {
      const session = m.params.sessionId;
      workers.started++;
      workers.running.add(session);
      (async () => {
        if (prelude) await browser.send('Runtime.evaluate', { expression: prelude }, session);
        await browser.send('Runtime.runIfWaitingForDebugger', {}, session);
      })().catch((e) => console.log('worker: ' + e.message));
    }
    if (m.method === 'Target.detachedFromTarget') workers.running.delete(m.params.sessionId);
  });
  await page.send('Target.setAutoAttach', { autoAttach: true, waitForDebuggerOnStart: true, flatten: true });
  return workers;
}

const visible = (id) => `(() => { const e = document.getElementById('${id}'); return !!e && !e.hidden && e.offsetParent !== null; })()`;
const text = (id) => `document.getElementById('${id}').textContent`;

// Sets a text field as typing does: focused, its text selected and typed over.
async function type(page, id, words) {
  await page.click('#' + id);
  await page.evaluate(`document.getElementById('${id}').select()`);
  await page.send('Input.insertText', { text: words });
}
// Chooses an option of a menu, as the browser's own list would, with the change it fires.
async function choose(page, id, value) {
  await page.evaluate(`(() => { const m = document.getElementById('${id}'); m.focus(); m.value = ${JSON.stringify(value)};
    m.dispatchEvent(new Event('input', { bubbles: true })); m.dispatchEvent(new Event('change', { bubbles: true })); })()`);
}

// demo.record in the page: the file's size and SHA-256, the progress it told, its state.
function recordInPage(options) {
  return `(async () => {
    const told = [];
    const blob = await demo.record(Object.assign(${JSON.stringify(options)}, { onprogress: (p) => told.push(p) }));
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', await blob.arrayBuffer()));
    return { size: blob.size, type: blob.type, sha: Array.from(digest, (x) => x.toString(16).padStart(2, '0')).join(''),
             told, state: demo.recording() };
  })()`;
}

async function main() {
  const browserPath = findBrowser();
  if (!browserPath) throw new Error('no Chromium found (set CHROMIUM)');
  const native = CASES.map(nativeRecording);
  for (const [i, c] of CASES.entries()) {
    check(native[i].bytes.length > 326 && native[i].report.startsWith('Enregistrement ' + c.file + ' : termine\n'),
          `the program recorded ${c.what}: ${native[i].bytes.length} bytes, "${native[i].report.trim().replace('\n', ' / ')}"`);
  }

  const server = await serve(serveScript, pageDir);
  const browser = new Browser(browserPath);
  const seen = watchDownloads(browser);
  try {
    await browser.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, eventsEnabled: true });

    // ---- Through the form, the show playing ----
    const page = await browser.open(server.url, 1280, 1000);
    const workers = await watchWorkers(browser, page);
    await page.until('window.demo && demo.state().ready', 60000, 'the page to load');
    await page.click('#cover');
    await page.until('demo.state().started && demo.state().passes > 10', 10000, 'the show to play');
    await page.click('#record');
    await page.until(visible('record-panel'), 5000, 'the recording form');
    check(await page.evaluate(text('record-command')) === 'demo /REC spectacle.avi /FAST',
          'the form starts with the whole show and says the program\'s command');
    for (const [i, c] of CASES.entries()) {
      if (i > 0) {
        await page.click('#record-again');
        await page.until(visible('record-form'), 5000, 'the form again');
      }
      await page.click('#record-from-scene');
      await choose(page, 'record-scene', String(c.options.scene));
      if (c.options.time) {
        await page.click('#record-length-time');
        await type(page, 'record-time', c.options.time);
        await type(page, 'record-fade', c.options.fade);
      } else {
        await page.click('#record-length-whole');
      }
      const shown = await page.evaluate(text('record-command'));
      check(shown === native[i].command, `the form says the program's command: "${shown}"`);
      const begun = seen.begun.length, started = workers.started;
      await page.click('#record-start');
      await page.until(visible('record-result'), 60000, 'the recording of ' + c.what);
      check(workers.started === started + 1, 'the recording ran in a worker');
      check(!(await page.evaluate(visible('record-form'))), 'the form gives way to the result');
      const report = await page.evaluate(text('record-report'));
      check(report === native[i].report, `the page shows the program's report: "${report.trim().replace('\n', ' / ')}"`);
      const size = await page.evaluate(text('record-size'));
      check(size.includes(native[i].bytes.length.toLocaleString('fr-FR')) && size.includes(c.frames + ' images'),
            `the page says the file's size and length: "${size}"`);
      check(await page.evaluate(`document.getElementById('record-download').download`) === c.file,
            `the download is named ${c.file}`);
      await page.click('#record-download');
      const download = await waitFor(() => seen.begun[begun], 10000, 'the download to begin');
      const state = await waitFor(() => seen.done.get(download.guid), 30000, 'the download to end');
      check(state === 'completed' && download.suggestedFilename === c.file,
            `the browser downloaded ${download.suggestedFilename} (${state})`);
      sameBytes(fs.readFileSync(path.join(downloads, download.suggestedFilename)), native[i].bytes,
                `the form's ${c.what}, downloaded`);
    }
    check(await page.evaluate('!demo.state().ended && !demo.state().paused'), 'the show played on through the recordings');

    // ---- Cancelled in the middle: no download, no worker left, the show playing ----
    await page.click('#record-again');
    await page.click('#record-from-start');
    await page.click('#record-length-whole');
    const begun = seen.begun.length;
    await page.click('#record-start');
    await page.until(`demo.recording() && demo.recording().frames > 1000 && /images\\/s, reste/.test(${text('record-status')})`,
                     60000, 'the whole show\'s recording to be under way');
    // While it records, the progress line moves on and the show plays.
    const during = await page.evaluate(`[${text('record-status')}, demo.state().passes, demo.recording().frames]`);
    const later = await page.until(`demo.recording().state === 'running' && demo.state().passes > ${during[1] + 20} &&
      ${text('record-status')} !== ${JSON.stringify(during[0])} &&
      [${text('record-status')}, demo.state().passes, demo.recording().frames]`, 30000, 'the show and the progress to move on');
    check(later[2] > during[2], `the progress goes on: "${during[0]}", then "${later[0]}"`);
    check(later[1] > during[1] + 20, `the show plays on meanwhile (${later[1] - during[1]} passes)`);
    check(workers.running.size === 1, 'one worker records');
    await page.click('#record-cancel');
    await page.until(`demo.recording().state === 'cancelled'`, 5000, 'the cancel');
    await waitFor(() => workers.running.size === 0, 10000, 'the worker to end');
    const after = await page.evaluate(`({ message: ${text('record-message')}, result: ${visible('record-result')},
      form: ${visible('record-form')}, link: document.getElementById('record-download').hasAttribute('href'),
      frames: demo.recording().frames, total: demo.recording().total, passes: demo.state().passes })`);
    check(after.frames < after.total, `cancelled at ${after.frames} of ${after.total} frames`);
    check(after.message === 'Enregistrement annulé.' && !after.result && after.form && !after.link,
          `the page says so ("${after.message}") and offers no file`);
    await page.until(`demo.state().passes > ${after.passes + 20} && !demo.state().paused`, 5000, 'the show to play on');
    await sleep(500);
    check(seen.begun.length === begun, 'no download began');

    // ---- demo.record, the show not started ----
    const quiet = await browser.open(server.url, 1024, 768);
    await quiet.until('window.demo && demo.state().ready', 60000, 'a second page to load');
    for (const [i, c] of CASES.entries()) {
      const got = await quiet.evaluate(recordInPage(c.options));
      check(got.size === native[i].bytes.length && got.sha === native[i].sha,
            `demo.record(${JSON.stringify(c.options)}): ${got.size} bytes, sha256 ${got.sha.slice(0, 16)}…, the program's ${native[i].sha.slice(0, 16)}…`);
      const last = got.told[got.told.length - 1];
      check(got.type === 'video/x-msvideo' && got.told.length >= 2 && got.told[0].total === c.frames &&
            last.frames === c.frames && got.state.report === native[i].report,
            `it told its progress (${got.told.length} times, to ${last && last.frames} of ${c.frames}) and the report`);
    }
    check(!(await quiet.evaluate('demo.state().started')), 'the page recorded without the show playing');
    const refused = await quiet.evaluate(`Promise.all([{ scene: 14 }, { time: '1m' }, { time: '0:00' }].map((o) =>
      demo.record(o).then(() => 'recorded', (e) => e.name + ': ' + e.message)))`);
    check(refused.every((r) => /^RangeError/.test(r)), 'options the program would not read are refused: ' + refused.join(' | '));
    const aborted = await quiet.evaluate(`(() => { const c = new AbortController();
      const p = demo.record({ signal: c.signal, onprogress: (q) => { if (q.frames > 0) c.abort(); } });
      return p.then(() => 'recorded', (e) => e.name + ' ' + demo.recording().state); })()`);
    check(aborted === 'AbortError cancelled', `an AbortSignal cancels demo.record (${aborted})`);

    // ---- A browser without Web Workers, and a worker without memory ----
    const bare = await browser.open(server.url, 1024, 768, 'delete window.Worker;');
    await bare.until('window.demo && demo.state().ready', 60000, 'the page without workers');
    await bare.click('#record');
    const noWorker = await bare.evaluate(`demo.record({}).then(() => '', (e) => e.message).then((refusal) =>
      [${text('record-message')}, ${text('record-command')}, document.getElementById('record-start').disabled, refusal])`);
    check(/Web Workers/.test(noWorker[0]) && noWorker[1] === 'demo /REC spectacle.avi /FAST' && noWorker[2] &&
          /Web Workers/.test(noWorker[3]), `without Web Workers the page says so and gives the command: "${noWorker[0]}" "${noWorker[1]}" ${noWorker[2]} "${noWorker[3]}"`);
    const starved = await browser.open('about:blank', 1024, 768);
    await watchWorkers(browser, starved, `(() => { const no = () => Promise.reject(new RangeError(
      'WebAssembly.instantiate(): Out of memory: Cannot allocate Wasm memory for new instance'));
      WebAssembly.instantiate = no; WebAssembly.instantiateStreaming = no; })()`);
    await starved.send('Page.navigate', { url: server.url });
    await starved.until('window.demo && demo.state().ready', 60000, 'the page whose worker finds no memory');
    await starved.click('#record');
    await starved.click('#record-start');
    await starved.until(`${visible('record-form')} && ${text('record-message')}`, 30000, 'the failure');
    const memory = await starved.evaluate(text('record-message'));
    check(/mémoire manque/.test(memory) && memory.includes('demo /REC spectacle.avi /FAST'),
          `a worker without memory: the page says so and gives the command: "${memory}"`);

    // ---- The page as one file, opened from disk ----
    const one = await browser.open(pathToFileURL(oneFile).href, 1024, 768);
    await one.until('window.demo && demo.state().ready', 60000, 'the page in one file to load');
    const got = await one.evaluate(recordInPage(CASES[1].options));
    check(got.sha === native[1].sha, `the page in one file records ${CASES[1].what}: ${got.size} bytes, ` +
          (got.sha === native[1].sha ? 'equal' : 'different'));
    for (const p of [page, quiet, bare, starved, one]) {
      const errors = p.console.filter((l) => /^(error|exception)/.test(l));
      check(errors.length === 0, 'no errors in the page' + (errors.length ? ': ' + errors.join(' | ') : ''));
    }
  } finally {
    await browser.close();
    server.stop();
  }
}

runChecks(main, () => fs.rmSync(scratch, { recursive: true, force: true }));
