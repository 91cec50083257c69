// The web page's pace in headless Chromium over one whole show in real time (about six
// minutes): per scene the passes run, the late ones (run more than the sound's 1024-sample
// buffer after they were due), the dropped ones (never run, after a stall), the worst lateness
// and the mean and worst pass time in the browser, beside the native pass times of
// pass_hashes --times; then the sound worklet's underruns, the time from opening the page to
// its first frame (with a click as soon as it is ready), and the page's download size.
// Usage: node bench/web/page_speed.js [build-dir]
'use strict';
const { execFileSync } = require('child_process');
const path = require('path');
const { Browser, findBrowser, serve, sleep } = require('../../tests/web/cdp.js');

const build = path.resolve(process.argv[2] || 'build');
const pageDir = path.join(build, 'wasm', 'page');
const serveScript = path.join(__dirname, '..', '..', 'web', 'serve.js');

function nativeTimes() {
  const text = execFileSync(path.join(build, 'tools', 'pass_hashes'), ['--data', build, '--times'], { encoding: 'utf8' });
  const times = {};
  for (const line of text.split('\n')) {
    const m = line.match(/^scene (\d+) passes \d+ mean_us ([\d.]+) p99_us ([\d.]+) max_us ([\d.]+)/);
    if (m) times[Number(m[1]) - 1] = { mean: Number(m[2]), p99: Number(m[3]), max: Number(m[4]) };
  }
  return times;
}

async function main() {
  const native = nativeTimes();
  const server = await serve(serveScript, pageDir);
  const browser = new Browser(findBrowser());
  try {
    const opened = Date.now();
    const page = await browser.open(server.url, 1280, 1000);
    await page.until('window.demo && demo.state().ready', 60000, 'the page to load');
    const ready = Date.now() - opened;
    await page.click('#cover');
    await page.until('demo.state().firstFrameMs >= 0', 10000, 'the first frame');
    const first = Date.now() - opened;
    const bytes = await page.evaluate(`performance.getEntriesByType('resource').concat(performance.getEntriesByType('navigation'))
      .reduce((n, e) => n + (e.encodedBodySize || 0), 0)`);

    // Until the show has gone through its thirteen scenes and starts over.
    let seenLast = false;
    for (;;) {
      await sleep(2000);
      const scene = await page.evaluate('demo.state().scene');
      if (scene === 12) seenLast = true;
      if (seenLast && scene === 0) break;
      process.stderr.write(`\rscene ${scene + 1}   `);
    }
    process.stderr.write('\n');
    const stats = await page.evaluate('demo.stats()');
    const report = await page.evaluate('demo.sound()');

    console.log('scene  passes  late  dropped  worst_late_ms  page_mean_us  page_max_us  native_mean_us  native_max_us');
    let passes = 0, late = 0, dropped = 0;
    stats.forEach((s, i) => {
      passes += s.passes;
      late += s.late;
      dropped += s.dropped;
      const n = native[i] || { mean: 0, max: 0 };
      console.log(`${String(i + 1).padStart(5)}  ${String(s.passes).padStart(6)}  ${String(s.late).padStart(4)}  ` +
                  `${String(s.dropped).padStart(7)}  ${s.worstLateMs.toFixed(1).padStart(13)}  ` +
                  `${(1000 * s.passMs / Math.max(1, s.passes)).toFixed(1).padStart(12)}  ${(1000 * s.worstPassMs).toFixed(0).padStart(11)}  ` +
                  `${n.mean.toFixed(1).padStart(14)}  ${n.max.toFixed(0).padStart(13)}`);
    });
    console.log(`show   ${passes} passes, ${late} late, ${dropped} dropped`);
    console.log(`sound: ${report.played} samples played, ${report.underruns} underruns, ${report.dropped} dropped`);
    console.log(`page ready after ${ready} ms, first frame after ${first} ms (a click as soon as it was ready)`);
    console.log(`download: ${bytes} bytes`);
  } finally {
    await browser.close();
    server.stop();
  }
}

main().catch((e) => {
  console.error(e.stack || e);
  process.exit(1);
});
