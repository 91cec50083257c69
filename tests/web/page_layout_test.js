// The web page at the sizes of real screens, in headless Chromium: from 320x240 to 4K,
// portrait and landscape, a phone at two device pixels per CSS pixel with touch. At each the
// whole picture lies in the window with every control reachable, those of the recording's form
// too; what the screen shows (screenshots, in device pixels) is the show's frame with every
// source pixel the same size at whole-number scales and every pixel one of its neighbours' at
// exact 4:3; the keys are explained, the pause is shown, a tap pauses. The scale the viewer
// chooses is kept across visits. Links open a scene and a pass of it, the frame there hashing
// as the native pass runner's, and the address follows the show without adding to the history.
// Usage: node page_layout_test.js PAGE_DIR SERVE_JS PASS_HASHES DATA_DIR OUT_DIR
'use strict';
const path = require('path');
const { Browser, findBrowser, serve } = require('./cdp.js');
const { check, runChecks } = require('./checks.js');
const { nativeHashes } = require('./native.js');
const { readPng } = require('./png.js');

const [pageDir, serveScript, passHashes, dataDir, outDir] = process.argv.slice(2);
const LOAD_MS = 60000, EVENT_MS = 15000;

// [width, height, device pixels per CSS pixel, a phone, the scale the page picks by itself].
// Whole ratios are emulated; others are the browser's own (--force-device-scale-factor), since
// an emulated screen does not tell the device pixels a canvas covers.
const SIZES = [
  [320, 240, 1, false, 'exacte'],
  [480, 360, 1, false, 'exacte'],
  [360, 640, 2, true, 'entiere'],
  [640, 360, 2, true, 'entiere'],
  [836, 627, 1, false, 'entiere'],
  [768, 1024, 1, false, 'entiere'],
  [1024, 768, 1, false, 'entiere'],
  [1366, 768, 1, false, 'entiere'],
  [1920, 1080, 1, false, 'entiere'],
  [1280, 800, 1.5, false, 'entiere'],
  [1536, 864, 1.25, false, 'entiere'],
  [3840, 2160, 1, false, 'entiere'],
  [2160, 3840, 1, false, 'entiere'],
];
// And the scene menu, the keys, the list if shown.
const CONTROLS = ['#pause', '#fullscreen', '#mute', '#volume', '#scale', '#record'];
const afterLayout = 'new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true))))';
// Run before the page's own scripts: the picture's place and size at every frame until the
// page is ready, each change once.
const WATCH_PLACE = `window.places = [];
  document.addEventListener('DOMContentLoaded', () => {
    const look = () => {
      const r = document.getElementById('screen').getBoundingClientRect();
      const place = [r.left, r.top, r.width, r.height].join(' ');
      if (places[places.length - 1] !== place) places.push(place);
      if (!(window.demo && demo.state().ready)) requestAnimationFrame(look);
    };
    look();
  });`;

// The page's geometry in CSS pixels at the top of the page, and whether each control can be
// brought into the window (visible, not covered).
async function geometry(page) {
  return page.evaluate(`(() => {
    const $ = (id) => document.getElementById(id);
    const box = (e) => {
      const r = e.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
    };
    const shown = (e) => (e.offsetParent ? e.textContent.replace(/\\s+/g, ' ') : '');
    window.scrollTo(0, 0);
    const g = { view: [innerWidth, innerHeight], canvas: box($('screen')), badge: box($('paused')),
                badgeShown: !$('paused').hidden, list: !$('scenes').hidden, controls: {},
                keys: shown(document.querySelector('#keys .key')), touchHint: shown($('touch-hint')) };
    const controls = ${JSON.stringify(CONTROLS)}.concat(['#scene-menu', '#keys'],
      g.list ? ['#scenes button[data-scene="0"]', '#scenes button[data-scene="12"]'] : []);
    for (const selector of controls) {
      const e = document.querySelector(selector);
      e.scrollIntoView({ block: 'nearest', inline: 'nearest' });
      const r = box(e), hit = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      const inside = r.width > 0 && r.height > 0 && r.left >= -1 && r.top >= -1 && r.right <= innerWidth + 1 &&
                     r.bottom <= innerHeight + 1;
      g.controls[selector] = inside && Boolean(hit) && (hit === e || e.contains(hit) || hit.contains(e));
    }
    window.scrollTo(0, 0);
    return g;
  })()`);
}

// What the screen shows of the canvas against the show's frame, in device pixels. Whole-number
// scales: every device pixel is exactly the colour of the source pixel it lies in, each source
// pixel x by y device pixels. Exact 4:3: every device pixel is the colour of the source pixel
// under it or, at a boundary, of its neighbour; never a blend. The paused mark is left out.
async function checkScreen(page, g, layout, what) {
  const shot = readPng(await page.capture());
  const { frame, palette } = await page.evaluate('({ frame: demo.frame(), palette: demo.palette() })');
  const r = layout.ratio;
  const left = Math.round(g.canvas.left * r), top = Math.round(g.canvas.top * r);
  const covers = [Math.round(g.canvas.right * r) - left, Math.round(g.canvas.bottom * r) - top];
  const own = await page.evaluate('demo.state().canvas');
  check(covers[0] === own[0] && covers[1] === own[1] && own[0] - layout.width in { 0: 1, 1: 1 } &&
        own[1] - layout.height in { 0: 1, 1: 1 },
        `${what}: the canvas of ${own[0]}x${own[1]} covers as many device pixels (${covers[0]}x${covers[1]}), ` +
        `the picture ${layout.width}x${layout.height}`);
  const width = layout.width, height = layout.height;
  const dac = (v) => (v << 2) | (v >> 4);
  const colour = (x, y) => {
    const i = frame[y * 320 + x] * 3;
    return (dac(palette[i]) << 16) | (dac(palette[i + 1]) << 8) | dac(palette[i + 2]);
  };
  const badge = g.badgeShown ? [g.badge.left * r - 1, g.badge.top * r - 1, g.badge.right * r + 1, g.badge.bottom * r + 1] : null;
  const candidates = (v, size, full) => {
    const a = Math.floor(v * full / size), b = Math.min(full - 1, Math.floor((v + 0.5) * full / size));
    return a === b ? [a] : [a, b];
  };
  let wrong = 0, lit = 0, compared = 0;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const sx = left + x, sy = top + y;
      if (badge && sx >= badge[0] && sx <= badge[2] && sy >= badge[1] && sy <= badge[3]) continue;
      if (sx >= shot.width || sy >= shot.height) {
        wrong++;
        continue;
      }
      const at = (sy * shot.width + sx) * 4;
      const got = (shot.rgba[at] << 16) | (shot.rgba[at + 1] << 8) | shot.rgba[at + 2];
      if (got) lit++;
      compared++;
      let match;
      if (layout.scale) {
        match = colour(Math.floor(x / layout.scale.x), Math.floor(y / layout.scale.y)) === got;
      } else {
        match = false;
        for (const fy of candidates(y, height, 200))
          for (const fx of candidates(x, width, 320)) if (colour(fx, fy) === got) match = true;
      }
      if (!match) wrong++;
    }
  }
  check(lit > compared / 20, `${what}: the screen shows a picture (${lit} of ${compared} pixels lit)`);
  check(wrong === 0, layout.scale
    ? `${what}: every source pixel is ${layout.scale.x}x${layout.scale.y} device pixels of its colour (${wrong} pixels are not)`
    : `${what}: every device pixel is its source pixel's colour (${wrong} are not)`);
}

// The recording's form: what a viewer must reach in it, and what a finger must be able to hit.
const RECORD_CONTROLS = ['#record-from-start', '#record-from-scene', '#record-scene', '#record-length-whole',
                         '#record-length-time', '#record-time', '#record-fade', '#record-start', '#record-close'];
// The picture's place in the page, in CSS pixels from the page's top left.
const PICTURE_PLACE = `(() => { const r = document.getElementById('screen').getBoundingClientRect();
  return [r.left + scrollX, r.top + scrollY, r.width, r.height].join(' '); })()`;

// The recording's panel, opened from its button as a viewer would (scrolled to it first, as on
// a small screen it lies below the picture): the picture stays in its place, the panel lies in
// the window, every control of its form can be reached (on a phone, 44 px at least), and its
// close button leaves the page as it was.
async function recordPanel(page, what, phone) {
  await page.evaluate("document.getElementById('record').scrollIntoView({ block: 'nearest', inline: 'nearest' })");
  const place = await page.evaluate(PICTURE_PLACE);
  if (phone) await page.tap('#record');
  else await page.click('#record');
  await page.until("!document.getElementById('record-panel').hidden", EVENT_MS, 'the recording form at ' + what);
  await page.evaluate(afterLayout);
  const g = await page.evaluate(`(() => {
    const panel = document.getElementById('record-panel'), r = panel.getBoundingClientRect();
    const g = { panel: [r.left, r.top, r.right, r.bottom], view: [innerWidth, innerHeight], reached: [], small: [],
                expanded: document.getElementById('record').getAttribute('aria-expanded') };
    for (const selector of ${JSON.stringify(RECORD_CONTROLS)}) {
      const e = document.querySelector(selector);
      e.scrollIntoView({ block: 'nearest', inline: 'nearest' });
      // A radio button is hit through its label, which holds it.
      const target = e.type === 'radio' ? e.closest('label') : e;
      const b = target.getBoundingClientRect(), hit = document.elementFromPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2);
      const inside = b.width > 0 && b.height > 0 && b.left >= -1 && b.top >= -1 && b.right <= innerWidth + 1 &&
                     b.bottom <= innerHeight + 1;
      if (!(inside && hit && (hit === target || target.contains(hit)))) g.reached.push(selector);
      if (b.height < 44 || b.width < 44) g.small.push(selector + ' ' + Math.round(b.width) + 'x' + Math.round(b.height));
    }
    return g;
  })()`);
  const p = g.panel;
  check(p[0] >= -1 && p[1] >= -1 && p[2] <= g.view[0] + 1 && p[3] <= g.view[1] + 1,
        `${what}: the recording form lies in the window (${p.map(Math.round).join(',')})`);
  check(g.reached.length === 0,
        `${what}: every control of the recording form can be reached (${g.reached.join(', ') || 'all can'})`);
  if (phone) {
    check(g.small.length === 0,
          `${what}: every control of the recording form is at least 44 px (${g.small.join(', ') || 'all are'})`);
  }
  check(g.expanded === 'true', `${what}: the button says the form is open`);
  check((await page.evaluate(PICTURE_PLACE)) === place, `${what}: opening the form moves nothing`);
  if (phone) await page.tap('#record-close');
  else await page.click('#record-close');
  await page.until("document.getElementById('record-panel').hidden", EVENT_MS, 'the form to close at ' + what);
  check((await page.evaluate(PICTURE_PLACE)) === place, `${what}: closed, it leaves the picture in its place`);
}

async function sizes(browser, url, native600) {
  const scaled = new Map();  // browsers of their own device scale factor
  const lists = [];
  try {
    for (const size of SIZES) {
      const ratio = size[2];
      if (!Number.isInteger(ratio) && !scaled.has(ratio))
        scaled.set(ratio, new Browser(browser.executable, ['--force-device-scale-factor=' + ratio]));
      if (await atSize(scaled.get(ratio) || browser, url, native600, size, scaled.has(ratio) ? 0 : ratio))
        lists.push(size.slice(0, 2).join('x'));
    }
  } finally {
    for (const b of scaled.values()) await b.close();
  }
  check(lists.length > 0, `the list of scenes shows where there is room (${lists.join(', ')})`);
}

async function atSize(browser, url, native600, [width, height, ratio, phone, mode], emulated) {
  const what = `${width}x${height}${ratio !== 1 ? ' at ' + ratio : ''}${phone ? ' (a phone)' : ''}`;
  const page = await browser.open(url + '#scene=9&pass=600', width, height, WATCH_PLACE, { ratio: emulated, mobile: phone });
  await page.until('window.demo && demo.state().ready', LOAD_MS, 'the page to load at ' + what);
  await page.evaluate(afterLayout);
  const places = await page.evaluate(`places.concat([(() => { const r = document.getElementById('screen')
    .getBoundingClientRect(); return [r.left, r.top, r.width, r.height].join(' '); })()])`);
  check(new Set(places).size === 1, `${what}: the picture stays in its place while the page loads (${[...new Set(places)].join('; ')})`);
  const poster = await page.evaluate('demo.hashes()');
  check(poster === native600, `${what}: the link shows scene 9's pass 600 before the click (${poster})`);
  if (phone) await page.tap('#cover');
  else await page.click('#cover');
  await page.until('demo.state().started', EVENT_MS, 'the start at ' + what);
  await page.evaluate('demo.seek(8, 600, [])');
  await page.evaluate(afterLayout);
  const layout = await page.evaluate('demo.state().layout');
  const g = await geometry(page);
  const c = g.canvas;
  check(c.left >= 0 && c.top >= 0 && c.right <= g.view[0] + 0.01 && c.bottom <= g.view[1] + 0.01,
        `${what}: the whole picture is in the window (${c.left},${c.top} to ${c.right},${c.bottom})`);
  for (const [selector, reachable] of Object.entries(g.controls)) check(reachable, `${what}: ${selector} can be reached`);
  check(layout.mode === mode, `${what}: ${mode === 'entiere' ? 'whole-number' : 'exact 4:3'} scale by default (${layout.mode}` +
        (layout.scale ? ` ${layout.scale.x}x${layout.scale.y})` : ')'));
  if (layout.scale) {
    check(layout.scale.x >= 2 && layout.scale.y >= layout.scale.x && layout.scale.y <= layout.scale.x * 1.44,
          `${what}: a whole-number scale of at least 2, pixels between square and 1.44 times as tall`);
  } else {
    check(layout.width * 3 === layout.height * 4 && layout.width >= 320,
          `${what}: exactly 4:3 and no column lost (${layout.width}x${layout.height})`);
  }
  check(g.badgeShown, `${what}: the pause is shown on the picture`);
  await checkScreen(page, g, layout, what);
  if (phone) {
    check(g.touchHint !== '', `${what}: the page says a tap pauses`);
    const small = await page.evaluate(`Array.from(document.querySelectorAll('#controls button, #controls select, #controls input'))
      .filter((e) => e.offsetParent).map((e) => [e.id, e.getBoundingClientRect()])
      .filter(([, r]) => r.width < 44 || r.height < 44).map(([id, r]) => id + ' ' + r.width + 'x' + r.height)`);
    check(small.length === 0, `${what}: every control is at least 44 px (${small.join(', ') || 'all are'})`);
    await page.tap('#screen');
    await page.until('!demo.state().paused', EVENT_MS, 'a tap to resume');
    await page.tap('#screen');
    await page.until('demo.state().paused', EVENT_MS, 'a tap to pause');
    check(true, `${what}: a tap on the picture resumes and pauses`);
  } else {
    check(/Espace/.test(g.keys) && /F/.test(g.keys) && /M/.test(g.keys) && /Échap/.test(g.keys) && /→/.test(g.keys),
          `${what}: the keys are shown ("${g.keys}")`);
  }
  await recordPanel(page, what, phone);
  if (width === 1920) await page.screenshot(path.join(outDir, 'page-1920x1080.png'));
  if (phone && width === 360) await page.screenshot(path.join(outDir, 'page-phone.png'));
  await browser.closePage(page);
  return g.list;
}

// The viewer's choice of scale stays with the page's address, on this browser.
async function rememberedScale(browser, url) {
  const open = async () => {
    const page = await browser.open(url, 1024, 768);
    await page.until('window.demo && demo.state().ready', LOAD_MS, 'the page to load');
    await page.evaluate(afterLayout);
    return page;
  };
  const choose = (page, mode) => page.evaluate(`(() => { const s = document.getElementById('scale'); s.value = '${mode}';
    s.dispatchEvent(new Event('change')); return demo.state().layout.mode; })()`);
  let page = await open();
  check((await page.evaluate('demo.state().layout.mode')) === 'entiere', '1024x768: whole-number scale before any choice');
  check((await choose(page, 'exacte')) === 'exacte', 'choosing exact 4:3 takes effect at once');
  await page.click('#cover');
  await page.until('demo.state().started', EVENT_MS, 'the start');
  await page.evaluate('demo.seek(8, 600, [])');
  await page.evaluate(afterLayout);
  await checkScreen(page, await geometry(page), await page.evaluate('demo.state().layout'), '1024x768 at exact 4:3');
  await browser.closePage(page);
  page = await open();
  check((await page.evaluate('demo.state().layout.mode')) === 'exacte', 'the next visit keeps exact 4:3');
  check((await choose(page, 'entiere')) === 'entiere', 'and whole numbers can be chosen again');
  await browser.closePage(page);
  page = await open();
  check((await page.evaluate('demo.state().layout.mode')) === 'entiere', 'which the next visit keeps too');
  await browser.closePage(page);
}

async function links(browser, url) {
  const native9 = nativeHashes(passHashes, dataDir, 8, 1400);
  // A link to scene 9: nothing runs before the click, then scene 9 plays from its start.
  let page = await browser.open(url + '#scene=9', 1024, 768);
  await page.until('window.demo && demo.state().ready', LOAD_MS, 'the page to load');
  const before = await page.evaluate("[demo.state().scene, document.getElementById('scene-menu').value, history.length]");
  check(before[0] === -1 && before[1] === '8', `a link to scene 9: the menu names it and nothing has run (${before})`);
  await page.click('#cover');
  await page.until('demo.state().scene === 8 && demo.state().scenePass >= 60', EVENT_MS, 'scene 9 to play');
  await page.key('Space', ' ', 32);
  await page.until('demo.state().paused', EVENT_MS, 'the pause');
  const [pass, hash, address] = await page.evaluate('[demo.state().scenePass, demo.hashes(), location.hash]');
  check(native9[pass] !== undefined && hash === native9[pass],
        `the page at scene 9's pass ${pass} hashes as pass_hashes --scene 9 (${hash}, native ${native9[pass]})`);
  check(address === '#scene=9&pass=' + pass, `paused, the address names the pass (${address})`);
  await page.key('Space', ' ', 32);
  await page.until('location.hash === "#scene=9"', EVENT_MS, 'the address while playing');
  await page.key('ArrowRight', 'ArrowRight', 39);
  await page.until('demo.state().scene === 9 && location.hash === "#scene=10"', EVENT_MS, 'the next scene with the right arrow');
  await page.key('ArrowLeft', 'ArrowLeft', 37);
  await page.until('demo.state().scene === 8 && location.hash === "#scene=9"', EVENT_MS, 'the scene before with the left arrow');
  await page.evaluate(`(() => { const m = document.getElementById('scene-menu'); m.value = '2'; m.dispatchEvent(new Event('change')); })()`);
  await page.until('demo.state().scene === 2 && location.hash === "#scene=3"', EVENT_MS, 'scene 3 from the menu');
  check(true, 'the address follows the scene played (arrows, menu)');
  check((await page.evaluate('history.length')) === before[2], 'and adds nothing to the history');
  await page.evaluate("location.hash = '#scene=5'");
  await page.until('demo.state().scene === 4', EVENT_MS, 'an address typed in to open its scene');
  check(true, 'an address typed in plays its scene');
  await browser.closePage(page);

  // A link to a pass: shown before the click, played on from there after it.
  page = await browser.open(url + '#scene=9&pass=1200', 1024, 768);
  await page.until('window.demo && demo.state().ready', LOAD_MS, 'the page to load');
  const poster = await page.evaluate("[demo.hashes(), document.getElementById('cover-scene').textContent]");
  check(poster[0] === native9[1200] && /9 · .*passe 1200/.test(poster[1]),
        `a link to scene 9's pass 1200 shows it under the cover ("${poster[1]}")`);
  await page.click('#cover');
  await page.until('demo.state().scenePass > 1210', EVENT_MS, 'the show to play on from there');
  await page.key('Space', ' ', 32);
  const on = await page.evaluate('[demo.state().scene, demo.state().scenePass, demo.hashes()]');
  check(on[0] === 8 && on[2] === native9[on[1]], `and plays on from it (pass ${on[1]}: ${on[2]}, native ${native9[on[1]]})`);
  await browser.closePage(page);

  // Passes beyond a scene's end stop at its last; addresses that name no scene start at the first.
  const native13 = nativeHashes(passHashes, dataDir, 12, 967);
  check(native13[966] !== undefined && native13[967] === undefined, 'the native runner gives scene 13 its 967 passes');
  const cases = [
    ['#scene=13&pass=99999', (s) => s.scene === 12 && s.hash === native13[966], "scene 13's last pass, 966"],
    ['#scene=14', (s) => s.menu === '0' && s.scene === -1, 'scene 1'],
    ['#scene=0', (s) => s.menu === '0', 'scene 1'],
    ['#scene=x&pass=3', (s) => s.menu === '0', 'scene 1'],
  ];
  for (const [hash, ok, want] of cases) {
    page = await browser.open(url + hash, 1024, 768);
    await page.until('window.demo && demo.state().ready', LOAD_MS, 'the page to load');
    const s = await page.evaluate("({ scene: demo.state().scene, hash: demo.hashes(), menu: document.getElementById('scene-menu').value })");
    check(ok(s), `${hash} opens ${want} (scene ${s.scene}, menu ${s.menu})`);
    await browser.closePage(page);
  }
}

async function main() {
  const browserPath = findBrowser();
  if (!browserPath) throw new Error('no Chromium found (set CHROMIUM)');
  const server = await serve(serveScript, pageDir);
  const browser = new Browser(browserPath);
  try {
    const native600 = nativeHashes(passHashes, dataDir, 8, 601)[600];
    check(Boolean(native600), 'the native runner gives scene 9 pass 600');
    await sizes(browser, server.url, native600);
    await rememberedScale(browser, server.url);
    await links(browser, server.url);
  } finally {
    await browser.close();
    server.stop();
  }
}

runChecks(main);
