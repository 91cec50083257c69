// The show's web page in headless Chromium, driven through the DevTools protocol: it loads and
// starts on a click, keeps to 70 passes a second, plays its sound through the AudioWorklet,
// answers its own controls (pause, Space, Esc while paused, Space after the end, a jump to
// scene 7, mute, Esc), computes at two passes of every scene the same frame, palette and sound
// as the native pass runner, and shows that frame in its canvas with crisp pixels. The served
// folder holds the page's files and nothing else. The page as one file, opened from disk with
// no server, computes the same frames and plays. Ends with a screenshot. Fails, never skips.
// Usage: node browser_test.js PAGE_DIR SERVE_JS PASS_HASHES DATA_DIR OUT_DIR ONE_FILE
'use strict';
const fs = require('fs');
const path = require('path');
const { pathToFileURL } = require('url');
const { Browser, findBrowser, serve, sleep } = require('./cdp.js');
const { check, runChecks } = require('./checks.js');
const { nativeHashes } = require('./native.js');

const [pageDir, serveScript, passHashes, dataDir, outDir, oneFile] = process.argv.slice(2);
const MARKS = [119, 240];  // the passes of each scene compared (from 0): one that draws nothing, one that draws
// Loaded where this test does not see it: the sound worklet, which the protocol does not show,
// and the recorder's worker, which only a recording starts (record_test.js records).
const UNSEEN = ['demo_audio.js', 'record_worker.js'];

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
  const layout = await page.evaluate('demo.state().layout');
  check(layout.scale ? width === 320 * layout.scale.x && height === 200 * layout.scale.y : width * 3 === height * 4,
        `the canvas is ${layout.scale ? 'whole-number scaled' : '4:3'} (${width}x${height})`);
  check(width > 320, 'the canvas is scaled up');
  check(lit > width * height / 20, 'the canvas shows a picture');
  check(wrong === 0, `every canvas pixel is its frame pixel's colour (${wrong} are not)`);
}

async function main() {
  const browserPath = findBrowser();
  if (!browserPath) throw new Error('no Chromium found (set CHROMIUM)');
  const server = await serve(serveScript, pageDir);
  const browser = new Browser(browserPath);
  try {
    // Every request the page makes, to set against the folder's files.
    const page = await browser.open('about:blank', 1280, 1000);
    const requested = new Set();
    browser.listeners.push((m) => {
      if (m.sessionId === page.sessionId && m.method === 'Network.requestWillBeSent')
        requested.add(new URL(m.params.request.url).pathname);
    });
    await page.send('Network.enable');
    await page.send('Page.navigate', { url: server.url });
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
    // The first report already tells what was played.
    const report = await page.evaluate('demo.sound()');
    check(report.played > 22050, `the AudioWorklet played the show's samples (${report.played}, the first report)`);
    const heard = await page.until(`demo.sound().then((r) => r.outputPeak > 0.001 && r.played > ${report.played})`,
                                   5000, 'the sound to be heard');
    check(heard, 'the sound is heard, and the next report counts on');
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
    const beforePause = await page.evaluate('demo.sound()');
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
    const resumed = await page.evaluate('demo.sound()');
    check(resumed.dropped > beforePause.dropped,
          `the sound's backlog was dropped at the pause (${resumed.dropped - beforePause.dropped} samples)`);

    // Paused, the picture says so; Esc then ends the show at once, and the pause button rests.
    await page.key('Space', ' ', 32);
    check(await page.evaluate("demo.state().paused && !document.getElementById('paused').hidden"),
          'the pause is shown on the picture');
    await page.key('Escape', 'Escape', 27);
    const over = await page.evaluate(`[demo.state().ended, document.getElementById('cover').hidden,
      document.getElementById('pause').disabled, document.getElementById('paused').hidden]`);
    check(over[0] && !over[1], 'Esc while paused ends the show at once');
    check(over[2] && over[3], 'after the end the pause button is disabled and no pause is shown');
    // After the end Space plays again, from the first scene, as a click does.
    await page.key('Space', ' ', 32);
    await page.until('!demo.state().ended && demo.state().scene === 0 && demo.state().passes > 20', 5000, 'Space to play again');
    check(await page.evaluate("!document.getElementById('pause').disabled && document.getElementById('cover').hidden"),
          'Space after the end plays the show again');

    // Scene 7 from the menu (the list of buttons shows only where the window has room).
    await page.evaluate(`(() => { const m = document.getElementById('scene-menu'); m.value = '6';
      m.dispatchEvent(new Event('change')); })()`);
    await page.until('demo.state().scene === 6', 5000, 'scene 7');
    check(await page.evaluate("document.querySelector('#scenes button.current').dataset.scene === '6' && location.hash === '#scene=7'"),
          'the list and the address mark scene 7 as playing');

    // Mute and unmute.
    await page.click('#mute');
    await sleep(400);
    const muted = await page.evaluate('demo.sound().then((r) => [demo.state(), r])');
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
    const windowed = await page.evaluate('demo.state().layout');
    await page.click('#fullscreen');
    await page.until("document.fullscreenElement && document.fullscreenElement.id === 'stage'", 5000, 'full screen');
    // The picture is sized again to the whole screen (the controls are not on it).
    const full = await page.until(`new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => {
      const c = document.getElementById('screen').getBoundingClientRect();
      r(c.top >= 0 && c.left >= 0 && c.bottom <= innerHeight && c.right <= innerWidth && demo.state().layout);
    })))`, 5000, 'the picture to fit the screen');
    check(full.height >= windowed.height, `the full screen button shows the show full screen (${full.width}x${full.height})`);
    await page.key('KeyF', 'f', 70);
    await page.until('document.fullscreenElement === null', 5000, 'F to leave full screen');
    check(true, 'F leaves full screen');

    // Esc ends the show, as in the program.
    await page.key('Escape', 'Escape', 27);
    await page.until('demo.state().ended', 3000, 'Esc to end the show');
    check(/^Fin/.test(await page.evaluate("document.getElementById('cover-text').textContent")), 'the page says the show is over');

    // Two passes of every scene against the native runner.
    const last = MARKS[MARKS.length - 1];
    const served = [];
    for (let scene = 0; scene < 13; scene++) {
      const native = nativeHashes(passHashes, dataDir, scene, last + 1);
      const web = await page.evaluate(`demo.seek(${scene}, ${last}, ${JSON.stringify(MARKS)})`);
      served.push(web);
      for (const mark of MARKS) {
        check(native[mark] !== undefined && web[mark] === native[mark],
              `scene ${scene + 1} pass ${mark}: page ${web[mark]}, native ${native[mark]}`);
      }
      if (scene === 2) await checkCanvas(page);
    }

    // The folder served is the page: every file in it is one the page loads, and the page
    // finds every file it asks for.
    const files = fs.readdirSync(pageDir).sort();
    const loaded = [...new Set([...requested].map((p) => (p === '/' ? 'index.html' : p.slice(1))).concat(UNSEEN))].sort();
    check(JSON.stringify(files) === JSON.stringify(loaded),
          `the folder holds the page's files only (${files.join(' ')}; loaded ${loaded.join(' ')})`);

    // A picture for the note: scene 9's map, playing.
    await page.evaluate('demo.seek(8, 599, [])');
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
        await bare.until('demo.state().passes > 40', 10000, 'the show to play without sound');
      } else {
        // The data still arrives; the loading text must not come back over the explanation.
        await bare.until("performance.getEntriesByType('resource').some((e) => /index[.]data$/.test(e.name))", 30000,
                         'the data to arrive');
        await bare.evaluate('new Promise((r) => setTimeout(r, 0))');
        const big = await bare.evaluate("[document.getElementById('cover-text').textContent, document.getElementById('track').hidden]");
        check(big[0] === 'Le spectacle ne peut pas être joué ici.' && big[1],
              `without WebAssembly only the explanation shows ("${big[0]}")`);
      }
      const said = await bare.evaluate("document.getElementById('message').textContent");
      check(words.test(said), `without ${missing} the page says so: "${said}"`);
    }

    // The page as one file, opened from disk: no server, the same frames, and its sound.
    const one = await browser.open(pathToFileURL(oneFile).href, 1024, 768);
    await one.until('window.demo && demo.state().ready', 60000, 'the page in one file to load');
    await one.click('#cover');
    await one.until('demo.state().audioState === "running"', 10000, 'its sound to start');
    const heardOne = await one.until('demo.sound().then((r) => r.played > 4410 && r)', 10000, 'its worklet to play');
    check(heardOne.played > 4410, `the page in one file plays its sound (${heardOne.played} samples)`);
    for (const scene of [12, 8, 2]) {  // scene 3 last, for its picture
      const web = await one.evaluate(`demo.seek(${scene}, ${last}, ${JSON.stringify(MARKS)})`);
      for (const mark of MARKS) {
        check(web[mark] === served[scene][mark],
              `one file, scene ${scene + 1} pass ${mark}: ${web[mark]}, served ${served[scene][mark]}`);
      }
    }
    await checkCanvas(one);
    const oneErrors = one.console.filter((l) => /^(error|exception)/.test(l));
    check(oneErrors.length === 0, 'no errors in the page in one file' + (oneErrors.length ? ': ' + oneErrors.join(' | ') : ''));
    console.log(`the page in one file: ${fs.statSync(oneFile).size} bytes`);
  } finally {
    await browser.close();
    server.stop();
  }
}

runChecks(main);
