// A static server for the built page, for the browsers of this machine only: it listens on
// 127.0.0.1, answers only requests addressed to this machine by name (127.0.0.1, localhost,
// [::1] with its port, so a page of another site cannot reach it through a name that resolves
// here), serves with GET and HEAD only the regular files whose real path lies inside its
// folder, answers conditional requests (304) and compresses for browsers that accept gzip.
// Every error is answered (400, 403, 404, 405, 421, 500) and logged on standard error in one
// line; no request ends the server. No threads in the page, so no cross-origin isolation
// headers are needed.
// Usage: node serve.js FOLDER [PORT]   (PORT 0 or none: any free port; prints the address)
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.png': 'image/png',
};
const COMPRESSED = new Set(['.html', '.js', '.wasm', '.data']);  // the page's files; PNG is already
const METHODS = 'GET, HEAD';
const REASONS = { 400: 'bad request', 403: 'forbidden', 404: 'not found', 405: 'method not allowed',
                  421: 'misdirected request', 500: 'internal error' };

// A start-up fault: one line, exit 2.
function refuse(text) {
  process.stderr.write('serve: ' + text + '\n');
  process.exit(2);
}

function startupOptions(args) {
  if (args.length < 1 || args.length > 2) refuse('usage: node serve.js FOLDER [PORT]');
  let root;
  try {
    root = fs.realpathSync(args[0]);
  } catch (e) {
    refuse(`no folder ${args[0]}`);
  }
  if (!fs.statSync(root).isDirectory()) refuse(`${args[0]} is not a folder`);
  let index;
  try {
    index = fs.statSync(path.join(root, 'index.html'));
  } catch (e) { /* told below */ }
  if (!index || !index.isFile()) refuse(`${args[0]} holds no index.html`);
  const portText = args.length > 1 ? args[1] : '0';
  if (!/^[0-9]{1,5}$/.test(portText) || Number(portText) > 65535)
    refuse(`the port must be a number from 0 to 65535, not ${JSON.stringify(portText)}`);
  return { root, port: Number(portText) };
}

const { root, port: askedPort } = startupOptions(process.argv.slice(2));
let hosts = new Set();  // the Host values this server answers, once its port is known

// One line on standard error per error answered; the request's own text is quoted, so that
// nothing it holds can break the line.
function logError(status, request, why) {
  const what = request ? `${request.method} ${JSON.stringify(request.url)}` : '-';
  process.stderr.write(`serve: ${status} ${what}: ${why}\n`);
}

function answerError(request, response, status, why, headers = {}) {
  logError(status, request, why);
  if (response.headersSent) {
    response.destroy();
    return;
  }
  const body = `${status} ${REASONS[status]}\n`;
  response.writeHead(status, Object.assign({
    'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': Buffer.byteLength(body),
    'X-Content-Type-Options': 'nosniff', 'Cache-Control': 'no-store',
  }, headers));
  response.end(request.method === 'HEAD' ? undefined : body);
}

// The file a request names inside the folder, or an error { status, why }.
async function resolveFile(url) {
  if (!url.startsWith('/')) return { status: 400, why: 'not a path' };
  let name;
  try {
    name = decodeURIComponent(url.split(/[?#]/)[0]);
  } catch (e) {
    return { status: 400, why: 'malformed escape' };
  }
  if (name.includes('\0')) return { status: 400, why: 'NUL in the path' };
  if (name.endsWith('/')) name += 'index.html';
  const file = path.join(root, path.normalize(name));
  if (!file.startsWith(root + path.sep)) return { status: 403, why: 'outside the folder' };
  // Symbolic links are followed, but only to what lies inside the folder.
  let real;
  try {
    real = await fs.promises.realpath(file);
  } catch (e) {
    return e.code === 'ENOENT' || e.code === 'ENOTDIR' ? { status: 404, why: 'no such file' }
                                                         : { status: 403, why: e.code || e.message };
  }
  if (!real.startsWith(root + path.sep)) return { status: 403, why: 'links outside the folder' };
  const stat = await fs.promises.stat(real);
  if (!stat.isFile()) return { status: 404, why: 'not a regular file' };
  return { real, stat, type: TYPES[path.extname(real)] || 'application/octet-stream',
           compressible: COMPRESSED.has(path.extname(real)) };
}

// Whether the request's Accept-Encoding takes gzip (a q of 0 refuses it).
function acceptsGzip(header) {
  for (const part of String(header || '').split(',')) {
    const [coding, ...params] = part.trim().toLowerCase().split(';');
    if (coding !== 'gzip' && coding !== '*') continue;
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    return !q || Number(q.slice(2)) > 0;
  }
  return false;
}

// Whether the request's validators say the client holds this version (RFC 9110: If-None-Match
// wins over If-Modified-Since).
function notModified(request, etag, stat) {
  const match = request.headers['if-none-match'];
  if (match !== undefined) {
    const weak = (tag) => tag.trim().replace(/^W\//, '');
    return match.trim() === '*' || match.split(',').some((tag) => weak(tag) === weak(etag));
  }
  const since = Date.parse(request.headers['if-modified-since'] || '');
  return !Number.isNaN(since) && Math.floor(stat.mtimeMs / 1000) * 1000 <= since;
}

// The gzip form of each file, made once per version of the file.
const gzipped = new Map();  // real path -> { etag, body }
async function gzipOf(found, etag) {
  const kept = gzipped.get(found.real);
  if (kept && kept.etag === etag) return kept.body;
  const body = await new Promise((resolve, reject) => {
    fs.promises.readFile(found.real).then((bytes) => zlib.gzip(bytes, (e, out) => (e ? reject(e) : resolve(out))), reject);
  });
  gzipped.set(found.real, { etag, body });
  return body;
}

async function answer(request, response) {
  if (!hosts.has(String(request.headers.host || '').toLowerCase())) {
    answerError(request, response, request.headers.host ? 421 : 400,
                'Host ' + JSON.stringify(request.headers.host || '') + ' is not this server');
    return;
  }
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    answerError(request, response, 405, 'only ' + METHODS, { Allow: METHODS });
    return;
  }
  const found = await resolveFile(request.url);
  if (found.status) {
    answerError(request, response, found.status, found.why);
    return;
  }
  const { stat } = found;
  // A weak tag: the gzip and the plain form of one version are the same content.
  const etag = `W/"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}"`;
  const headers = {
    'Content-Type': found.type, 'Cache-Control': 'no-cache', 'ETag': etag,
    'Last-Modified': stat.mtime.toUTCString(), 'X-Content-Type-Options': 'nosniff',
  };
  if (found.compressible) headers.Vary = 'Accept-Encoding';
  if (notModified(request, etag, stat)) {
    response.writeHead(304, headers).end();
    return;
  }
  if (found.compressible && acceptsGzip(request.headers['accept-encoding'])) {
    const body = await gzipOf(found, etag);
    headers['Content-Encoding'] = 'gzip';
    headers['Content-Length'] = body.length;
    response.writeHead(200, headers).end(request.method === 'HEAD' ? undefined : body);
    return;
  }
  headers['Content-Length'] = stat.size;
  if (request.method === 'HEAD') {
    response.writeHead(200, headers).end();
    return;
  }
  const stream = fs.createReadStream(found.real);
  stream.on('error', (e) => answerError(request, response, 500, 'reading: ' + e.message));
  stream.once('open', () => {
    response.writeHead(200, headers);
    stream.pipe(response);
  });
}

// A request without Host is refused here rather than by Node's parser, so that it is logged.
const server = http.createServer({ requireHostHeader: false }, (request, response) => {
  answer(request, response).catch((e) => answerError(request, response, 500, e.message));
});
// An answer on the bare socket, for what never becomes a request: closes the connection.
function answerSocket(socket, status, extra = '') {
  if (!socket.writable || socket.writableEnded) {
    socket.destroy();
    return;
  }
  const body = `${status} ${REASONS[status]}\n`;
  socket.end(`HTTP/1.1 ${status} ${http.STATUS_CODES[status]}\r\nConnection: close\r\n${extra}` +
             'Content-Type: text/plain; charset=utf-8\r\nX-Content-Type-Options: nosniff\r\n' +
             `Content-Length: ${body.length}\r\n\r\n${body}`);
}
// A request the parser cannot read: answered 400 and logged, the connection closed.
server.on('clientError', (error, socket) => {
  logError(400, null, 'unreadable request (' + (error.code || error.message) + ')');
  answerSocket(socket, 400);
});
// CONNECT never reaches the request handler.
server.on('connect', (request, socket) => {
  logError(405, request, 'only ' + METHODS);
  answerSocket(socket, 405, `Allow: ${METHODS}\r\n`);
});
server.on('error', (e) => refuse(`cannot listen on 127.0.0.1:${askedPort}: ${e.code || e.message}`));

server.listen(askedPort, '127.0.0.1', () => {
  const port = server.address().port;
  const names = ['127.0.0.1', 'localhost', '[::1]'];
  hosts = new Set(names.map((n) => n + ':' + port).concat(port === 80 ? names : []));
  console.log('http://127.0.0.1:' + port + '/');
});
