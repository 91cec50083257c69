// The show's web page in headless Chromium, driven through the DevTools protocol: it loads and
// starts on a click, keeps to 70 passes a second, plays its sound through the AudioWorklet,
// answers its own controls (pause, Space, a jump to scene 7, mute, Esc), computes at two passes
// of every scene the same frame, palette and sound as the native pass runner, and shows that
// frame in its canvas, scaled with crisp pixels. Ends with a screenshot. Fails, never skips.
// Usage: node browser_test.js PAGE_DIR SERVE_JS PASS_HASHES DATA_DIR OUT_DIR
'use strict';
const { execFileSync } = require('child_process');
const path = require('path');
const { Browser, findBrowser, serve, sleep } = require('./cdp.js');

const [pageDir, serveScript, passHashes, dataDir, outDir] = process.argv.slice(2);
const MARKS = [120, 241];  // the passes of each scene compared: one that draws nothing, one that draws
let failures = 0;
function check(ok, what) {
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
  if (!ok) failures++;
}

// The native runner's hashes of one scene started afresh, by the pass's number from 1 (the
// runner counts from 0): "FRAME PALETTE SOUND".
function nativeHashes(scene, passes) {
  const text = execFileSync(passHashes, ['--data', dataDir, '--scene', String(scene + 1), '--passes', String(passes)],
                            { encoding: 'utf8', maxBuffer: 64 << 20 });
  const hashes = {};
  for (const line of text.split('\n')) {
    const f = line.split(' ');
    if (f.length === 7) hashes[Number(f[0]) + 1] = f.slice(4).join(' ');
  }
  return hashes;
}

// Every pixel of the canvas is the colour of the frame pixel under it: the nearest source
// pixel, or at a boundary between two source pixels one of the two (browsers round the
// sampling point their own way), and never a blend of colours.
async function checkCanvas(page) {
  const shot = await page.evaluate(`(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = ''; for (let i = 0; i < d.length; i += 4096) s += String.fromCharCode.apply(null, d.subarray(i, i + 4096));
    return { width: c.width, height: c.height, rgba: btoa(s), frame: demo.frame(), palette: demo.palette() };
  })()`);
  const rgba = Buffer.from(shot.rgba, 'base64');
  const { width, height, frame, palette } = shot;
  const colour = (x, y) => {
    const i = frame[y * 320 + x] * 3, c = (v) => (v << 2) | (v >> 4);
    return [c(palette[i]), c(palette[i + 1]), c(palette[i + 2])];
  };
  const candidates = (v, size, full) => {
    const a = Math.floor(v * full / size), b = Math.min(full - 1, Math.floor((v + 0.5) * full / size));
    return a === b ? [a] : [a, b];
  };
  let wrong = 0, lit = 0;
  for (let y = 0; y < height; y++) {
    const ys = candidates(y, height, 200);
    for (let x = 0; x < width; x++) {
      const at = (y * width + x) * 4, got = [rgba[at], rgba[at + 1], rgba[at + 2]];
      if (got[0] | got[1] | got[2]) lit++;
      let match = false;
      for (const sy of ys)
        for (const sx of candidates(x, width, 320)) {
          const want = colour(sx, sy);
          if (want[0] === got[0] && want[1] === got[1] && want[2] === got[2]) match = true;
        }
      if (!match) wrong++;
    }
  }
  check(width * 3 === height * 4, `the canvas is 4:3 (${width}x${height})`);
  check(width > 320, 'the canvas is scaled up');
  check(lit > width * height / 20, 'the canvas shows a picture');
  check(wrong === 0, `every canvas pixel is its frame pixel's colour (${wrong} are not)`);
}

// demo.sound() answers with the worklet's last report and asks it for a new one: poll it until
// a report asked for after this call has come (it has played on since).
async function freshSound(page) {
  const asked = await page.evaluate('demo.sound()');
  return page.until(`(() => { const s = demo.sound(); return s.played > ${asked.played} && s; })()`, 10000,
                    'a new report of the sound');
}

async function main() {
  const browserPath = findBrowser();
  if (!browserPath) throw new Error('no Chromium found (set CHROMIUM)');
  const server = await serve(serveScript, pageDir);
  const browser = new Browser(browserPath);
  try {
    const page = await browser.open(server.url, 1280, 1000);
    const loadStart = Date.now();
    await page.until('window.demo && demo.state().ready', 60000, 'the page to load');
    check(await page.evaluate("document.getElementById('cover-text').textContent") === 'Cliquez pour commencer',
          'the page waits for a click');
    check(!(await page.evaluate('demo.state().started')), 'nothing plays before the click');

    // Start with a click on the picture, then play for a while.
    await page.click('#cover');
    await page.until('demo.state().started && demo.state().audioState === "running"', 10000, 'the sound to start');
    const t0 = Date.now(), p0 = await page.evaluate('demo.state().passes');
    await sleep(3000);
    const played = await page.evaluate('demo.state()');
    const rate = (played.passes - p0) * 1000 / (Date.now() - t0);
    check(rate > 63 && rate < 71.5, `70 passes a second (${rate.toFixed(1)})`);
    check(played.sampleRate === 22050, 'the sound runs at 22050 Hz');
    const sound = await page.evaluate('demo.sound()');
    await sleep(200);
    const report = await page.evaluate('demo.sound()');
    check(report.played > 22050, `the AudioWorklet played the show's samples (${report.played})`);
    check(report.outputPeak > 0.001 || sound.outputPeak > 0.001, 'the sound is heard');
    console.log('first frame after ' + played.firstFrameMs.toFixed(0) + ' ms of the page, load and click ' +
                (Date.now() - loadStart) + ' ms');

    // A stall of the page (half a second of other work): a few passes are caught up, the rest
    // dropped, and the show never runs ahead of the time it was given.
    const before = await page.evaluate('[demo.state().passes, demo.stats().reduce((n, s) => n + s.dropped, 0)]');
    await page.evaluate('(() => { const t = performance.now(); while (performance.now() - t < 500) {} })()');
    await sleep(300);
    const after = await page.evaluate('[demo.state().passes, demo.stats().reduce((n, s) => n + s.dropped, 0)]');
    check(after[1] - before[1] >= 25 && after[1] - before[1] <= 40, `a stall drops its backlog (${after[1] - before[1]} passes)`);
    check(after[0] - before[0] <= Math.ceil(0.8 * 70) + 4, `and runs no pass ahead (${after[0] - before[0]} in 0.8 s)`);

    // Pause with the button: the show stands and the sound stops; Space goes on, and what the
    // worklet held at the pause is dropped.
    const beforePause = await freshSound(page);
    await page.click('#pause');
    const paused = await page.evaluate('demo.state()');
    await sleep(500);
    const still = await page.evaluate('demo.state()');
    check(paused.paused && still.passes === paused.passes, 'the pause button stops the show');
    check(still.audioState === 'suspended', 'and its sound');
    await page.key('Space', ' ', 32);
    await sleep(500);
    const going = await page.evaluate('demo.state()');
    check(!going.paused && going.passes > still.passes + 20, 'Space plays on');
    const resumed = await freshSound(page);
    check(resumed.dropped > beforePause.dropped,
          `the sound's backlog was dropped at the pause (${resumed.dropped - beforePause.dropped} samples)`);

    // Scene 7 from the list.
    await page.click('#scenes button[data-scene="6"]');
    await page.until('demo.state().scene === 6', 5000, 'scene 7');
    await sleep(300);
    check(await page.evaluate("document.querySelector('#scenes button.current').dataset.scene") === '6',
          'the list marks scene 7 as playing');

    // Mute and unmute.
    await page.click('#mute');
    await sleep(400);
    const muted = await page.evaluate('[demo.state(), demo.sound()]');
    check(muted[0].muted && muted[0].gain === 0 && muted[1].outputPeak === 0, 'the mute button silences the sound');
    await page.click('#mute');
    await sleep(400);
    const unmuted = await page.evaluate('demo.state()');
    check(!unmuted.muted && unmuted.gain > 0, 'and gives it back');
    await page.evaluate(`(() => { const v = document.getElementById('volume'); v.value = 50;
      v.dispatchEvent(new Event('input')); })()`);
    await sleep(100);
    check(Math.abs((await page.evaluate('demo.state().gain')) - 0.25) < 1e-6, 'the volume slider sets the gain');

    // Full screen with the button, and back with F.
    await page.click('#fullscreen');
    await sleep(300);
    check(await page.evaluate("document.fullscreenElement && document.fullscreenElement.id === 'stage'"),
          'the full screen button shows the show full screen');
    await page.key('KeyF', 'f', 70);
    await sleep(300);
    check(await page.evaluate('document.fullscreenElement === null'), 'F leaves full screen');

    // Esc ends the show, as in the program.
    await page.key('Escape', 'Escape', 27);
    await page.until('demo.state().ended', 3000, 'Esc to end the show');
    check(/^Fin/.test(await page.evaluate("document.getElementById('cover-text').textContent")), 'the page says the show is over');

    // Two passes of every scene against the native runner.
    const last = MARKS[MARKS.length - 1];
    for (let scene = 0; scene < 13; scene++) {
      const native = nativeHashes(scene, last);
      const web = await page.evaluate(`demo.seek(${scene}, ${last}, ${JSON.stringify(MARKS)})`);
      for (const mark of MARKS) {
        check(native[mark] !== undefined && web[mark] === native[mark],
              `scene ${scene + 1} pass ${mark}: page ${web[mark]}, native ${native[mark]}`);
      }
      if (scene === 2) await checkCanvas(page);
    }

    // A picture for the note: scene 9's map, playing.
    await page.evaluate('demo.seek(8, 600, [])');
    await page.key('Space', ' ', 32);
    await sleep(1500);
    await page.screenshot(path.join(outDir, 'page.png'));
    console.log('screenshot: ' + path.join(outDir, 'page.png'));
    const errors = page.console.filter((l) => /^(error|exception)/.test(l));
    check(errors.length === 0, 'no errors in the page' + (errors.length ? ': ' + errors.join(' | ') : ''));

    // A browser without what the page needs is told so in words.
    for (const [missing, words] of [['WebAssembly', /WebAssembly/], ['AudioWorkletNode', /AudioWorklet/]]) {
      const bare = await browser.open(server.url, 1024, 800, `delete window.${missing};`);
      await bare.until(`(document.getElementById('message') || {}).textContent ||
                        (window.demo && demo.state().ready)`, 30000, 'the page without ' + missing);
      if (missing === 'AudioWorkletNode') {
        await bare.click('#cover');
        await sleep(1000);
      }
      const said = await bare.evaluate("document.getElementById('message').textContent");
      check(words.test(said), `without ${missing} the page says so: "${said}"`);
      if (missing === 'AudioWorkletNode')
        check((await bare.evaluate('demo.state().passes')) > 40, 'and plays without sound');
    }
  } finally {
    await browser.close();
    server.stop();
  }
  if (failures) {
    console.log(failures + ' check(s) failed');
    process.exit(1);
  }
  console.log('all checks passed');
}

main().catch((e) => {
  console.error('FAIL ' + (e.stack || e));
  process.exit(1);
});
