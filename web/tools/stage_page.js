#!/usr/bin/env node
// Stages the page folder of the browser build: the shell and its script, the
// web app manifest, the icons (drawn here), and the service worker with the
// list of files it caches and a build id made from their contents.
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const crypto = require('crypto');

const [source, out, version] = process.argv.slice(2);
if (!source || !out) {
  console.error('usage: stage_page.js WEB_SOURCE_DIR PAGE_DIR VERSION');
  process.exit(2);
}
fs.mkdirSync(path.join(out, 'icons'), {recursive: true});
for (const f of ['index.html', 'page.js']) fs.copyFileSync(path.join(source, f), path.join(out, f));

// ---- icons: a gold leaf on the game's night teal, in a ring of moss green.
function crc32(buf) {
  let c, crc = 0xffffffff;
  for (let n = 0; n < buf.length; n++) {
    c = (crc ^ buf[n]) & 0xff;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    crc = (crc >>> 8) ^ c;
  }
  return (crc ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, crc]);
}
function png(size, pixel) {
  const raw = Buffer.alloc((size * 4 + 1) * size);
  const ss = 4;  // samples per axis for smooth edges
  for (let y = 0; y < size; y++) {
    raw[y * (size * 4 + 1)] = 0;
    for (let x = 0; x < size; x++) {
      let r = 0, g = 0, b = 0;
      for (let sy = 0; sy < ss; sy++)
        for (let sx = 0; sx < ss; sx++) {
          const c = pixel(((x + (sx + 0.5) / ss) / size) * 2 - 1, ((y + (sy + 0.5) / ss) / size) * 2 - 1);
          r += c[0]; g += c[1]; b += c[2];
        }
      const n = ss * ss, o = y * (size * 4 + 1) + 1 + x * 4;
      raw[o] = Math.round(r / n); raw[o + 1] = Math.round(g / n); raw[o + 2] = Math.round(b / n); raw[o + 3] = 255;
    }
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0); ihdr.writeUInt32BE(size, 4);
  ihdr[8] = 8; ihdr[9] = 6; ihdr[10] = 0; ihdr[11] = 0; ihdr[12] = 0;
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr),
                        chunk('IDAT', zlib.deflateSync(raw, {level: 9})), chunk('IEND', Buffer.alloc(0))]);
}
function emblem(x, y) {
  const night = [3, 21, 29], moss = [74, 140, 84], gold = [232, 190, 92], deep = [150, 104, 40];
  const d = Math.hypot(x, y);
  // Maskable: everything that matters sits inside the middle 80 %.
  if (d > 0.62 && d < 0.72) return moss;
  // A leaf: two arcs meeting at the tips (top and bottom), leaning right.
  const lx = x * 0.94 - y * 0.34, ly = x * 0.34 + y * 0.94;
  const inLeaf = Math.hypot(lx - 0.32, ly) < 0.56 && Math.hypot(lx + 0.32, ly) < 0.56;
  if (inLeaf) return Math.abs(lx) < 0.025 && Math.abs(ly) < 0.4 ? deep : gold;
  return night;
}
const icons = [];
for (const size of [192, 512]) {
  const file = `icons/icon-${size}.png`;
  fs.writeFileSync(path.join(out, file), png(size, emblem));
  icons.push({src: file, sizes: `${size}x${size}`, type: 'image/png', purpose: 'any maskable'});
}

// ---- manifest
const manifest = {
  name: 'Vornglade', short_name: 'Vornglade', id: './', start_url: './', scope: './',
  display: 'fullscreen', orientation: 'any', background_color: '#03151d', theme_color: '#03151d',
  description: 'Hold the glade against waves of frost frogs, beetles and lantern moths.',
  version: version || '', icons
};
fs.writeFileSync(path.join(out, 'manifest.webmanifest'), JSON.stringify(manifest, null, 2) + '\n');

// ---- service worker
const files = ['index.html', 'page.js', 'vornglade.js', 'vornglade.wasm', 'vornglade.data.js', 'vornglade.data',
               'manifest.webmanifest', ...icons.map((i) => i.src)];
const hash = crypto.createHash('sha256');
for (const f of files) {
  const p = path.join(out, f);
  if (!fs.existsSync(p)) { console.error(`stage_page.js: ${f} is missing`); process.exit(1); }
  hash.update(f).update(fs.readFileSync(p));
}
const build = hash.digest('hex').slice(0, 16);
const sw = fs.readFileSync(path.join(source, 'sw.js'), 'utf8')
  .replace('@BUILD@', build).replace('@FILES@', JSON.stringify(files));
fs.writeFileSync(path.join(out, 'sw.js'), sw);
fs.writeFileSync(path.join(out, 'build.json'), JSON.stringify({build, version: version || ''}) + '\n');
