// A small client of the browser's DevTools protocol over --remote-debugging-pipe (messages are
// JSON texts ended by a NUL byte on file descriptors 3 and 4), for the page's tests and
// benchmark: starts headless Chromium, opens a page in a target of its own, evaluates
// expressions there, sends input events and takes screenshots. Node's own modules only.
'use strict';
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

// The browser: $CHROMIUM, or the first of these on PATH.
function findBrowser() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium-headless-shell', 'chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', 'command -v ' + name], { encoding: 'utf8' }).trim();
    } catch (e) { /* not this one */ }
  }
  return null;
}

class Browser {
  // extra: further command-line switches (a real device scale factor, say).
  constructor(executable, extra = []) {
    this.executable = executable;
    this.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'demo-browser-'));
    const args = [
      '--headless', '--remote-debugging-pipe', '--autoplay-policy=no-user-gesture-required',
      '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--disable-background-timer-throttling',
      '--disable-renderer-backgrounding', '--user-data-dir=' + this.profile, ...extra, 'about:blank',
    ];
    // The sandbox cannot start as root; the project's users are not root.
    if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
    this.process = spawn(executable, args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    this.log = '';
    this.process.stderr.on('data', (d) => { this.log = (this.log + d).slice(-20000); });
    this.out = this.process.stdio[3];
    this.next = 0;
    this.waiting = new Map();
    this.listeners = [];
    let buffer = '';
    this.process.stdio[4].on('data', (data) => {
      buffer += data.toString('utf8');
      for (let end; (end = buffer.indexOf('\0')) >= 0;) {
        const message = JSON.parse(buffer.slice(0, end));
        buffer = buffer.slice(end + 1);
        if (message.id !== undefined && this.waiting.has(message.id)) {
          const { resolve, reject } = this.waiting.get(message.id);
          this.waiting.delete(message.id);
          if (message.error) reject(new Error(message.error.message));
          else resolve(message.result);
        } else if (message.method) {
          for (const l of this.listeners) l(message);
        }
      }
    });
    this.exited = new Promise((resolve) => this.process.on('exit', resolve));
  }

  send(method, params = {}, sessionId) {
    return new Promise((resolve, reject) => {
      const message = { id: ++this.next, method, params };
      if (sessionId) message.sessionId = sessionId;
      this.waiting.set(message.id, { resolve, reject });
      this.out.write(JSON.stringify(message) + '\0');
    });
  }

  // A page of its own at url, with a viewport of the given size (CSS pixels; ratio device
  // pixels each, emulated, 0 for the browser's own; mobile: as a phone's browser lays pages
  // out, with touch for input); before its own scripts the page runs the script given, if any.
  async open(url, width, height, before, { ratio = 1, mobile = false } = {}) {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, sessionId);
    page.targetId = targetId;
    await page.send('Runtime.enable');
    await page.send('Page.enable');
    await page.send('Emulation.setDeviceMetricsOverride',
                    { width, height, deviceScaleFactor: ratio, mobile });
    if (mobile) await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    page.console = [];
    this.listeners.push((m) => {
      if (m.sessionId !== sessionId) return;
      if (m.method === 'Runtime.consoleAPICalled')
        page.console.push(m.params.type + ': ' + m.params.args.map((a) => a.value).join(' '));
      if (m.method === 'Runtime.exceptionThrown')
        page.console.push('exception: ' + JSON.stringify(m.params.exceptionDetails.exception || m.params.exceptionDetails.text));
    });
    if (before) await page.send('Page.addScriptToEvaluateOnNewDocument', { source: before });
    await page.send('Page.navigate', { url });
    return page;
  }

  async closePage(page) {
    await this.send('Target.closeTarget', { targetId: page.targetId });
  }

  async close() {
    try {
      await Promise.race([this.send('Browser.close'), new Promise((r) => setTimeout(r, 3000))]);
    } catch (e) { /* already gone */ }
    this.process.kill('SIGKILL');
    await this.exited;
    // The browser's helper processes may still be writing there for a moment.
    try {
      fs.rmSync(this.profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    } catch (e) { /* a temporary folder left behind */ }
  }
}

class Page {
  constructor(browser, sessionId) {
    this.browser = browser;
    this.sessionId = sessionId;
  }

  send(method, params) { return this.browser.send(method, params, this.sessionId); }

  // The value of an expression (awaited when it is a promise); throws what the page threw.
  async evaluate(expression) {
    const r = await this.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) {
      const e = r.exceptionDetails.exception;
      throw new Error('in the page: ' + (e && e.description ? e.description : r.exceptionDetails.text));
    }
    return r.result.value;
  }

  // Polls an expression until it is truthy; its value, or an error after the timeout.
  async until(expression, timeoutMs, what) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      const v = await this.evaluate(expression);
      if (v) return v;
      if (Date.now() > end) throw new Error('timed out waiting for ' + (what || expression));
      await sleep(50);
    }
  }

  // A real mouse click at the centre of the element the selector names.
  async click(selector) {
    const box = await this.evaluate(`(() => { const r = document.querySelector(${JSON.stringify(selector)})
      .getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()`);
    for (const type of ['mousePressed', 'mouseReleased'])
      await this.send('Input.dispatchMouseEvent', { type, x: box[0], y: box[1], button: 'left', clickCount: 1 });
  }

  // A key press as the keyboard sends it (code as in KeyboardEvent.code, e.g. 'Space').
  async key(code, key, keyCode) {
    for (const type of ['keyDown', 'keyUp'])
      await this.send('Input.dispatchKeyEvent', { type, code, key, windowsVirtualKeyCode: keyCode });
  }

  // A tap of a finger at the centre of the element the selector names.
  async tap(selector) {
    const box = await this.evaluate(`(() => { const r = document.querySelector(${JSON.stringify(selector)})
      .getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()`);
    await this.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: box[0], y: box[1] }] });
    await this.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }

  // The viewport as the screen shows it, in device pixels: a PNG file's bytes.
  async capture() {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    return Buffer.from(data, 'base64');
  }

  async screenshot(file) {
    fs.writeFileSync(file, await this.capture());
  }
}

function sleep(ms) { return new Promise((r) => setTimeout(r, ms)); }

// Serves folder with web/serve.js on a free port of 127.0.0.1; resolves to { url, stop }.
function serve(serveScript, folder) {
  return new Promise((resolve, reject) => {
    const server = spawn(process.execPath, [serveScript, folder, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
    let text = '';
    server.stdout.on('data', (d) => {
      text += d;
      const m = text.match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (m) resolve({ url: m[0], stop: () => server.kill() });
    });
    server.on('exit', (code) => reject(new Error('the server ended with ' + code)));
  });
}

module.exports = { Browser, Page, findBrowser, serve, sleep };
