// web/serve.js against ordinary and hostile requests, on 127.0.0.1 only: a folder of our own
// with links that point inside and outside it; start-up faults (a port that is not a number, a
// folder that is missing or holds no index.html, a port in use) end it with one line and exit
// 2; requests with a foreign Host, other methods, NUL bytes, broken escapes, links out of the
// folder and unreadable request lines are refused with their status, each logged in one line,
// and the server answers on; conditional requests get 304, browsers that take gzip get it.
// Every request is written by hand on a socket, so nothing is normalised on the way.
// Usage: node serve_test.js SERVE_JS
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { check, runChecks } = require('./checks.js');

const serveScript = path.resolve(process.argv[2]);
const DEADLINE_MS = 15000;  // for any one start, request or log line

// The fixture: page/ is served; secret.txt and outside/ lie beside it.
const base = fs.mkdtempSync(path.join(os.tmpdir(), 'demo-serve-'));
const folder = path.join(base, 'page');
const SECRET = 'the secret beside the folder\n';
fs.mkdirSync(path.join(folder, 'sub'), { recursive: true });
fs.mkdirSync(path.join(folder, 'sub2'));
fs.mkdirSync(path.join(base, 'outside'));
fs.mkdirSync(path.join(base, 'empty'));
fs.writeFileSync(path.join(base, 'secret.txt'), SECRET);
fs.writeFileSync(path.join(base, 'outside', 'secret2.txt'), SECRET);
const INDEX = '<!doctype html><title>index</title>\n';
fs.writeFileSync(path.join(folder, 'index.html'), INDEX);
fs.writeFileSync(path.join(folder, 'sub2', 'index.html'), '<!doctype html><title>sub2</title>\n');
let script = '';
for (let i = 0; script.length < 100000; i++) script += `const value${i} = ${(i * 7919) % 1000};\n`;
fs.writeFileSync(path.join(folder, 'big.js'), script);
fs.writeFileSync(path.join(folder, 'pic.png'), Buffer.from('89504e470d0a1a0a0000', 'hex'));
fs.symlinkSync('index.html', path.join(folder, 'link-in.html'));
fs.symlinkSync('../secret.txt', path.join(folder, 'link-out.txt'));
fs.symlinkSync(path.join(base, 'outside'), path.join(folder, 'dir-out'));

// Starts the server; resolves to { process, exit, stderr lines, url, port }.
const children = [];
function start(args) {
  const child = spawn(process.execPath, [serveScript, ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
  children.push(child);
  const run = { child, lines: [], out: '', code: undefined };
  let err = '';
  child.stderr.on('data', (d) => {
    err += d;
    const parts = err.split('\n');
    err = parts.pop();
    run.lines.push(...parts);
  });
  child.stdout.on('data', (d) => { run.out += d; });
  run.exit = new Promise((resolve) => child.on('exit', (code) => {
    if (err) run.lines.push(err);
    run.code = code;
    resolve(code);
  }));
  return run;
}
// Whether test() came true before the deadline.
async function waitFor(test) {
  const end = Date.now() + DEADLINE_MS;
  while (!test()) {
    if (Date.now() > end) return false;
    await new Promise((r) => setTimeout(r, 20));
  }
  return true;
}
async function until(test, what) {
  const end = Date.now() + DEADLINE_MS;
  while (!test()) {
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await new Promise((r) => setTimeout(r, 20));
  }
}

// One request written as it stands; resolves to { status, headers, body (Buffer) }.
function raw(port, text) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1');
    const chunks = [];
    const timer = setTimeout(() => {
      socket.destroy();
      reject(new Error('no answer to ' + JSON.stringify(text.split('\r\n')[0])));
    }, DEADLINE_MS);
    socket.on('connect', () => socket.write(text));
    socket.on('data', (d) => chunks.push(d));
    socket.on('error', (e) => { clearTimeout(timer); reject(e); });
    socket.on('close', () => {
      clearTimeout(timer);
      const all = Buffer.concat(chunks);
      const split = all.indexOf('\r\n\r\n');
      const head = all.subarray(0, split < 0 ? all.length : split).toString('latin1').split('\r\n');
      const status = Number((head[0].match(/^HTTP\/1\.[01] (\d{3})/) || [])[1]);
      const headers = {};
      for (const line of head.slice(1)) {
        const colon = line.indexOf(':');
        if (colon > 0) headers[line.slice(0, colon).toLowerCase()] = line.slice(colon + 1).trim();
      }
      resolve({ status, headers, body: split < 0 ? Buffer.alloc(0) : all.subarray(split + 4) });
    });
  });
}
function request(port, { method = 'GET', target = '/', host = `127.0.0.1:${port}`, headers = {} } = {}) {
  let text = `${method} ${target} HTTP/1.1\r\n`;
  if (host !== null) text += `Host: ${host}\r\n`;
  for (const [name, value] of Object.entries(headers)) text += `${name}: ${value}\r\n`;
  return raw(port, text + 'Connection: close\r\n\r\n');
}

async function startupFaults() {
  const file = path.join(folder, 'index.html');
  const cases = [
    [['abc'], 'a port that is not a number'], [['-1'], 'a negative port'], [['65536'], 'a port above 65535'],
    [['1.5'], 'a fractional port'], [[''], 'an empty port'], [['0x50'], 'a port in hexadecimal'],
  ].map(([rest, what]) => [[folder, ...rest], what]).concat([
    [[path.join(base, 'missing')], 'a folder that does not exist'],
    [[path.join(base, 'empty')], 'a folder without index.html'],
    [[file], 'a file instead of a folder'],
    [[], 'no folder at all'],
  ]);
  for (const [args, what] of cases) {
    const run = start(args);
    const code = await Promise.race([run.exit, new Promise((r) => setTimeout(() => r('running'), DEADLINE_MS))]);
    if (code === 'running') run.child.kill();
    check(code === 2 && run.lines.length === 1 && /^serve: /.test(run.lines[0]) && run.out === '',
          `${what}: exit 2 with one line (exit ${code}: ${JSON.stringify(run.lines)})`);
  }
}

async function main() {
  await startupFaults();

  const run = start([folder, '0']);
  await until(() => /http:\/\/127\.0\.0\.1:\d+\//.test(run.out) || run.code !== undefined, 'the server to start');
  if (run.code !== undefined) throw new Error('the server ended at once: ' + run.lines.join(' | '));
  const port = Number(run.out.match(/:(\d+)\//)[1]);

  // A second server on the same port is told it cannot listen.
  const twin = start([folder, String(port)]);
  const twinCode = await Promise.race([twin.exit, new Promise((r) => setTimeout(() => r('running'), DEADLINE_MS))]);
  if (twinCode === 'running') twin.child.kill();
  check(twinCode === 2 && twin.lines.length === 1, `a port in use: exit 2 with one line (${JSON.stringify(twin.lines)})`);

  const index = Buffer.from(INDEX);
  const secret = (r) => r.body.includes(Buffer.from('secret'));
  const notIndex = (r) => !r.body.includes(index);
  const METHODS = ['POST', 'PUT', 'DELETE', 'OPTIONS', 'TRACE', 'PATCH'];
  // [what, request, status, further check of the answer]
  const cases = [
    ['the page', {}, 200, (r) => r.body.equals(index) && r.headers['content-type'].startsWith('text/html')],
    ['by name', { target: '/index.html', host: `localhost:${port}` }, 200, (r) => r.body.equals(index)],
    ['by the IPv6 loopback', { host: `[::1]:${port}` }, 200, (r) => r.body.equals(index)],
    ['a Host in capitals', { host: `LOCALHOST:${port}` }, 200, (r) => r.body.equals(index)],
    ['with a query', { target: '/index.html?x=1' }, 200, (r) => r.body.equals(index)],
    ['a link inside the folder', { target: '/link-in.html' }, 200, (r) => r.body.equals(index)],
    ['a folder\'s index', { target: '/sub2/' }, 200, (r) => r.body.includes(Buffer.from('sub2'))],
    ['HEAD', { method: 'HEAD' }, 200, (r) => r.body.length === 0 && Number(r.headers['content-length']) === index.length],
    ['a foreign Host', { host: `evil.example:${port}` }, 421, notIndex],
    ['a rebound name without a port', { host: 'attacker.example' }, 421, notIndex],
    ['the loopback without the port', { host: '127.0.0.1' }, 421, notIndex],
    ['the loopback with another port', { host: `127.0.0.1:${port + 1}` }, 421, notIndex],
    ['no Host', { host: null }, 400, notIndex],
    ...METHODS.map((m) => [m, { method: m }, 405, (r) => notIndex(r) && r.headers.allow === 'GET, HEAD']),
    ['CONNECT', { method: 'CONNECT', target: `127.0.0.1:${port}` }, 405, (r) => r.headers.allow === 'GET, HEAD'],
    ['an upgrade', { headers: { Connection: 'Upgrade', Upgrade: 'websocket' } }, 200, (r) => r.body.equals(index)],
    ['a NUL after the name', { target: '/index.html%00' }, 400, notIndex],
    ['a NUL alone', { target: '/%00' }, 400, notIndex],
    ['a broken escape', { target: '/%E0%A4%A' }, 400, notIndex],
    ['not a path', { target: 'index.html' }, 400, notIndex],
    ['an absolute address', { target: `http://evil.example/index.html` }, 400, notIndex],
    ['dots up', { target: '/../secret.txt' }, 404, (r) => !secret(r)],
    ['escaped dots up', { target: '/%2e%2e/%2e%2e/secret.txt' }, 404, (r) => !secret(r)],
    ['a link to a file outside', { target: '/link-out.txt' }, 403, (r) => !secret(r)],
    ['a link to a folder outside', { target: '/dir-out/secret2.txt' }, 403, (r) => !secret(r)],
    ['HEAD through a link outside', { method: 'HEAD', target: '/link-out.txt' }, 403, (r) => r.body.length === 0],
    ['a missing file', { target: '/nothing.html' }, 404, notIndex],
    ['a folder', { target: '/sub' }, 404, notIndex],
    ['a folder without index', { target: '/sub/' }, 404, notIndex],
    ['a file below a file', { target: '/index.html/x' }, 404, notIndex],
  ];
  let errors = 0, sniffable = 0;
  for (const [what, req, status, further] of cases) {
    const logged = run.lines.length;
    let r;
    try {
      r = await request(port, req);
    } catch (e) {
      check(false, `${what}: ${status} (${e.message}${run.code !== undefined ? '; the server ended' : ''})`);
      continue;
    }
    if (r.headers['x-content-type-options'] !== 'nosniff') sniffable++;
    check(r.status === status && further(r), `${what}: ${status} (got ${r.status})`);
    if (status >= 400) {
      errors++;
      const line = (await waitFor(() => run.lines.length > logged)) ? run.lines[run.lines.length - 1] : '';
      check(line.startsWith(`serve: ${status} `), `  and logged: "${line}"`);
    }
  }
  check(sniffable === 0, `every answer says nosniff (${sniffable} do not)`);

  // A request line the parser cannot read is answered and logged too.
  for (const text of ['GARBAGE\r\n\r\n', 'BREW / HTTP/1.1\r\nHost: a\r\n\r\n', 'GET / HTTP/1.1\r\nHost: a\r\nContent-Length: x\r\n\r\n', '\x00\x01\x02\r\n\r\n']) {
    const logged = run.lines.length;
    const r = await raw(port, text);
    errors++;
    await waitFor(() => run.lines.length > logged);
    check(r.status === 400 && /^serve: 400 /.test(run.lines[run.lines.length - 1]),
          `an unreadable request ${JSON.stringify(text.slice(0, 12))}: 400 (got ${r.status})`);
  }

  // Compression for those who take it, and only of what gains by it.
  const big = fs.readFileSync(path.join(folder, 'big.js'));
  const gz = await request(port, { target: '/big.js', headers: { 'Accept-Encoding': 'gzip, deflate, br' } });
  let unzipped = null;
  try {
    unzipped = zlib.gunzipSync(gz.body);
  } catch (e) { /* told below */ }
  check(gz.status === 200 && gz.headers['content-encoding'] === 'gzip' && unzipped && unzipped.equals(big) &&
        Number(gz.headers['content-length']) === gz.body.length && gz.body.length < big.length / 2 &&
        /accept-encoding/i.test(gz.headers.vary || ''),
        `gzip for a browser that takes it (${big.length} bytes as ${gz.body.length})`);
  const gzHead = await request(port, { method: 'HEAD', target: '/big.js', headers: { 'Accept-Encoding': 'gzip' } });
  check(gzHead.headers['content-length'] === gz.headers['content-length'] && gzHead.body.length === 0,
        'HEAD gives the length GET sends');
  for (const [accept, what] of [[null, 'no Accept-Encoding'], ['gzip;q=0', 'gzip refused'], ['br', 'only br'],
                                ['identity', 'identity']]) {
    const r = await request(port, { target: '/big.js', headers: accept === null ? {} : { 'Accept-Encoding': accept } });
    check(r.status === 200 && !r.headers['content-encoding'] && r.body.equals(big), `${what}: the file as it is`);
  }
  const png = await request(port, { target: '/pic.png', headers: { 'Accept-Encoding': 'gzip' } });
  check(png.status === 200 && !png.headers['content-encoding'] && png.headers['content-type'] === 'image/png',
        'a picture is sent as it is');

  // Conditional requests: the version the browser holds is not sent again; a new one is.
  const first = await request(port, { target: '/index.html' });
  const etag = first.headers.etag, modified = first.headers['last-modified'];
  check(Boolean(etag && modified), `validators given (ETag ${etag}, Last-Modified ${modified})`);
  const conditions = [
    [{ 'If-None-Match': etag }, 304, 'the same ETag'],
    [{ 'If-None-Match': `"other", ${etag}` }, 304, 'the ETag among others'],
    [{ 'If-None-Match': etag, 'Accept-Encoding': 'gzip' }, 304, 'the same ETag, gzip accepted'],
    [{ 'If-Modified-Since': modified }, 304, 'not modified since'],
    [{ 'If-None-Match': '"other"' }, 200, 'another ETag'],
    [{ 'If-None-Match': '"other"', 'If-Modified-Since': modified }, 200, 'another ETag wins over the date'],
    [{ 'If-Modified-Since': new Date(Date.parse(modified) - 3600e3).toUTCString() }, 200, 'modified since'],
  ];
  for (const [headers, status, what] of conditions) {
    const r = await request(port, { target: '/index.html', headers });
    check(r.status === status && (status === 304 ? r.body.length === 0 : r.body.equals(index)),
          `${what}: ${status} (got ${r.status}, ${r.body.length} bytes)`);
  }
  const changed = '<!doctype html><title>changed</title>\n';
  fs.writeFileSync(path.join(folder, 'index.html'), changed);
  const later = new Date(Date.parse(modified) + 10000);
  fs.utimesSync(path.join(folder, 'index.html'), later, later);
  const again = await request(port, { target: '/index.html', headers: { 'If-None-Match': etag, 'Accept-Encoding': 'gzip' } });
  check(again.status === 200 && zlib.gunzipSync(again.body).toString() === changed && again.headers.etag !== etag,
        'a changed file is sent again, with a new ETag');

  // After all of that the server still runs, and logged each error once.
  const alive = await request(port, {});
  check(alive.status === 200 && run.code === undefined, 'the server still answers');
  check(run.lines.length === errors, `one log line per error (${run.lines.length} for ${errors})`);

  run.child.kill();
  await run.exit;
}

runChecks(main, () => {
  for (const child of children) if (child.exitCode === null && child.signalCode === null) child.kill();
  fs.rmSync(base, { recursive: true, force: true });
});
