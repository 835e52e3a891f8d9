#!/usr/bin/env node
// A substitute for the hosted chat application and its backend, on loopback, with no
// dependency beyond Node's standard library (pdf.js is served from node_modules for the
// PDF renderer hook). A demo and a test fixture: nothing of the shell depends on it.
//
//   node demo/hosted-app/server.js [--port 38917] [--remote-version 0.5.0]
//
// Control endpoints for people and tests:
//   POST /control/message {"author","text"}  a message arrives in #general
//   GET  /control/recorded                   the REST requests received so far
//   POST /control/reset                      forget them
'use strict';

const http = require('http');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 && at + 1 < args.length ? args[at + 1] : fallback;
};
const PORT = Number(option('--port', '38917'));
const REMOTE_VERSION = option('--remote-version', '0.5.0');

const ROOT = __dirname;
const PDFJS = path.join(ROOT, '..', '..', 'node_modules', 'pdfjs-dist', 'legacy', 'build');
const CHANNEL_ID = '6f1c2d3e-4b5a-4c6d-8e9f-0a1b2c3d4e5f';

// Members of #general; one of them is an agent.
const MEMBERS = [
  { user_id: '11111111-1111-4111-8111-111111111111' },
  { user_id: '22222222-2222-4222-8222-222222222222' },
  { user_id: 'aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa' },
];
const AGENTS = [{ id: 'aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa' }];

const recorded = [];
const listeners = new Set();
let nextMessageId = 1;

// --- generated fixtures ---------------------------------------------------------------

function pdf(pages) {
  const objects = ['<< /Type /Catalog /Pages 2 0 R >>'];
  const kids = pages.map((_, i) => `${3 + i * 2} 0 R`).join(' ');
  objects.push(`<< /Type /Pages /Kids [${kids}] /Count ${pages.length} >>`);
  const font = 3 + pages.length * 2;
  pages.forEach((text, i) => {
    const content = `BT /F1 24 Tf 72 720 Td (${text}) Tj ET`;
    objects.push(
      `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents ${4 + i * 2} 0 R /Resources << /Font << /F1 ${font} 0 R >> >> >>`,
    );
    objects.push(`<< /Length ${content.length} >>\nstream\n${content}\nendstream`);
  });
  objects.push('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>');
  let out = '%PDF-1.4\n';
  const offsets = [];
  objects.forEach((body, i) => {
    offsets.push(out.length);
    out += `${i + 1} 0 obj\n${body}\nendobj\n`;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const offset of offsets) out += String(offset).padStart(10, '0') + ' 00000 n \n';
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, 'latin1');
}

function wav(seconds) {
  const rate = 8000;
  const samples = Math.floor(rate * seconds);
  const data = Buffer.alloc(samples);
  for (let i = 0; i < samples; i += 1) data[i] = 128 + Math.round(60 * Math.sin((2 * Math.PI * 440 * i) / rate));
  const header = Buffer.alloc(44);
  header.write('RIFF', 0);
  header.writeUInt32LE(36 + samples, 4);
  header.write('WAVEfmt ', 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(1, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate, 28);
  header.writeUInt16LE(1, 32);
  header.writeUInt16LE(8, 34);
  header.write('data', 36);
  header.writeUInt32LE(samples, 40);
  return Buffer.concat([header, data]);
}

function png(width, height, rgb) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, body) => {
    const len = Buffer.alloc(4);
    len.writeUInt32BE(body.length);
    const typed = Buffer.concat([Buffer.from(type, 'latin1'), body]);
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc(typed));
    return Buffer.concat([len, typed, sum]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8;
  ihdr[9] = 2;
  const raw = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const at = y * (width * 3 + 1) + 1 + x * 3;
      raw[at] = rgb[0];
      raw[at + 1] = rgb[1];
      raw[at + 2] = rgb[2];
    }
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', zlib.deflateSync(raw)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

const ATTACHMENTS = {
  '42-photo.png': ['image/png', png(320, 200, [91, 91, 214])],
  '43-clip.webm': ['video/webm', Buffer.from('not really a video')],
  '44-voice.wav': ['audio/wav', wav(0.5)],
  '45-report.pdf': ['application/pdf', pdf(['Page one', 'Page two', 'Page three'])],
  '46-octet.pdf': ['application/octet-stream', pdf(['Served as octet-stream'])],
  '47-notes.txt': ['text/plain; charset=utf-8', Buffer.from('Release notes\n- faster\n')],
  '48-page.html': ['text/html', Buffer.from('<h1>attachment</h1><script>parent.__attachmentRan = true</script>')],
  'caf%C3%A9%20menu.txt': ['text/plain; charset=utf-8', Buffer.from('menu')],
};

// --- pages -----------------------------------------------------------------------------

const download = (file, what) =>
  `<li><a href="/storage/v1/object/public/downloads/${file}?download=${file}">${file}</a> (${what})</li>`;
const DOWNLOADS_PAGE = (version) => `<!doctype html><html><head><title>Downloads · Brindel</title></head>
<body class="workspace-theme"><h1>Download Brindel</h1>
<ul>
  ${download(`Brindel_${version}_aarch64.dmg`, 'macOS, Apple silicon')}
  ${download(`brindel-desktop_${version}_amd64.deb`, 'Debian and Ubuntu, 64-bit PC')}
  ${download(`brindel-desktop_${version}_arm64.deb`, 'Debian and Ubuntu, 64-bit Arm')}
  <li>Windows builds are coming.</li>
</ul></body></html>`;

function send(res, status, type, body, extra = {}) {
  const data = Buffer.isBuffer(body) ? body : Buffer.from(body);
  res.writeHead(status, { 'Content-Type': type, 'Content-Length': data.length, 'Cache-Control': 'no-store', ...extra });
  res.end(data);
}

function readBody(req) {
  return new Promise((resolve) => {
    const parts = [];
    req.on('data', (c) => parts.push(c));
    req.on('end', () => resolve(Buffer.concat(parts).toString('utf8')));
  });
}

function staticFile(res, file, type) {
  fs.readFile(file, (err, data) => {
    if (err) send(res, 404, 'text/plain', 'not found');
    else send(res, 200, type, data);
  });
}

const TYPES = { '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css', '.html': 'text/html' };

const server = http.createServer(async (req, res) => {
  const url = new URL(req.url, `http://${req.headers.host || '127.0.0.1'}`);
  const p = url.pathname;
  try {
    const blank = '<!doctype html><html><head></head><body></body></html>';
    // "?bare=1": an empty page at any app route, for tests that need only the address.
    if (url.searchParams.has('bare')) return send(res, 200, 'text/html', blank);
    if (p === '/' || p === '/app' || /^\/w\/[^/]+\/c\/[^/]+\/?$/.test(p)) {
      return staticFile(res, path.join(ROOT, 'public', 'app.html'), 'text/html; charset=utf-8');
    }
    if (p === '/blank') return send(res, 200, 'text/html', blank);
    if (p.startsWith('/public/')) {
      const file = path.join(ROOT, 'public', path.basename(p));
      return staticFile(res, file, TYPES[path.extname(file)] || 'application/octet-stream');
    }
    if (p.startsWith('/vendor/pdfjs/')) {
      const file = path.join(PDFJS, path.basename(p));
      return staticFile(res, file, TYPES[path.extname(file)] || 'application/octet-stream');
    }
    if (p === '/downloads') {
      const cookie = /(?:^|;\s*)downloads=([^;]*)/.exec(req.headers.cookie || '');
      const version = cookie ? decodeURIComponent(cookie[1]) : REMOTE_VERSION;
      return send(res, 200, 'text/html; charset=utf-8', DOWNLOADS_PAGE(version));
    }
    if (p.startsWith('/storage/v1/object/public/downloads/')) {
      return send(res, 200, 'application/octet-stream', 'a desktop build', {
        'Content-Disposition': `attachment; filename="${path.basename(p)}"`,
      });
    }
    if (p.startsWith('/storage/v1/object/sign/files/attachments/')) {
      const name = p.slice('/storage/v1/object/sign/files/attachments/'.length);
      if (name === '' || name.endsWith('/')) return send(res, 200, 'text/plain', 'a folder listing');
      const item = ATTACHMENTS[name];
      if (!item) return send(res, 404, 'text/plain', 'no such attachment');
      if (url.searchParams.get('slow')) await new Promise((r) => setTimeout(r, Number(url.searchParams.get('slow'))));
      return send(res, 200, item[0], item[1]);
    }
    if (p === '/img/late.png') {
      await new Promise((r) => setTimeout(r, Number(url.searchParams.get('delay') || '400')));
      return send(res, 200, 'image/png', png(400, Number(url.searchParams.get('h') || '300'), [40, 160, 90]));
    }
    if (p.startsWith('/rest/v1/')) {
      const body = req.method === 'GET' ? '' : await readBody(req);
      recorded.push({ method: req.method, url: req.url, headers: req.headers, body });
      if (p === '/rest/v1/channel_members') {
        if (url.searchParams.get('channel_id') === 'eq.fail') return send(res, 500, 'application/json', '[]');
        return send(res, 200, 'application/json', JSON.stringify(MEMBERS));
      }
      if (p === '/rest/v1/agents') return send(res, 200, 'application/json', JSON.stringify(AGENTS));
      if (p === '/rest/v1/messages') return send(res, 201, 'application/json', body || '{}');
      return send(res, 404, 'application/json', '{}');
    }
    if (p === '/events') {
      res.writeHead(200, { 'Content-Type': 'text/event-stream', 'Cache-Control': 'no-store', Connection: 'keep-alive' });
      res.write(': connected\n\n');
      listeners.add(res);
      req.on('close', () => listeners.delete(res));
      return undefined;
    }
    if (p === '/control/message' && req.method === 'POST') {
      const message = JSON.parse((await readBody(req)) || '{}');
      const event = { id: nextMessageId++, author: message.author || 'Ana', text: message.text || 'Hello from Ana' };
      for (const listener of listeners) listener.write(`data: ${JSON.stringify(event)}\n\n`);
      return send(res, 200, 'application/json', JSON.stringify(event));
    }
    if (p === '/control/recorded') return send(res, 200, 'application/json', JSON.stringify(recorded));
    if (p === '/control/reset' && req.method === 'POST') {
      recorded.length = 0;
      return send(res, 204, 'text/plain', '');
    }
    return send(res, 404, 'text/html', '<!doctype html><title>Not found</title><p>Not found</p>');
  } catch (err) {
    return send(res, 500, 'text/plain', String(err));
  }
});

// A second demo, or a test run, may hold the port: say so in one line instead of a trace.
server.on('error', (err) => {
  if (err.code === 'EADDRINUSE') {
    process.stderr.write(`port ${PORT} on 127.0.0.1 is in use (another demo or a test run?): stop it or pass --port\n`);
  } else {
    process.stderr.write(`substitute hosted app: ${err.message}\n`);
  }
  process.exit(1);
});

server.listen(PORT, '127.0.0.1', () => {
  process.stdout.write(`substitute hosted app on http://127.0.0.1:${PORT}/app (channel ${CHANNEL_ID})\n`);
});
