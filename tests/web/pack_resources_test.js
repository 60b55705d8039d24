#!/usr/bin/env node
// The page's resource packing (web/tools/pack_resources.js) on a small folder:
// pictures come out with the same pixels and no larger, a sound effect with an
// Ogg twin ships as the Ogg only, the page's own copies replace the desktop's,
// damaged copies stay out, and a
// file that is not a PNG this reads is copied as it is.
'use strict';
const {execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const PACK = path.join(__dirname, '..', '..', 'web', 'tools', 'pack_resources.js');
const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); };

function crc32(buf) {
  let crc = 0xffffffff;
  for (let n = 0; n < buf.length; n++) {
    let c = (crc ^ buf[n]) & 0xff;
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
// An RGBA picture written the plain way (no row filters, weak deflate), split over two IDAT chunks.
function plainPng(w, h, pixel) {
  const raw = Buffer.alloc((w * 4 + 1) * h);
  for (let y = 0; y < h; y++)
    for (let x = 0; x < w; x++) pixel(x, y).forEach((v, i) => { raw[y * (w * 4 + 1) + 1 + x * 4 + i] = v; });
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0); ihdr.writeUInt32BE(h, 4);
  ihdr[8] = 8; ihdr[9] = 6;
  const packed = zlib.deflateSync(raw, {level: 1});
  const half = packed.length >> 1;
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr),
                        chunk('tEXt', Buffer.from('Software\0test')), chunk('IDAT', packed.subarray(0, half)),
                        chunk('IDAT', packed.subarray(half)), chunk('IEND', Buffer.alloc(0))]);
}
// The pixels of an 8-bit RGBA PNG, undoing its row filters.
function pixels(file) {
  let at = 8, w = 0, h = 0;
  const data = [];
  while (at < file.length) {
    const n = file.readUInt32BE(at), t = file.toString('ascii', at + 4, at + 8);
    if (t === 'IHDR') { w = file.readUInt32BE(at + 8); h = file.readUInt32BE(at + 12); }
    if (t === 'IDAT') data.push(file.subarray(at + 8, at + 8 + n));
    at += 12 + n;
  }
  const d = zlib.inflateSync(Buffer.concat(data)), s = w * 4, r = Buffer.alloc(s * h);
  const pa = (a, b, c) => { const p = a + b - c, x = Math.abs(p - a), y = Math.abs(p - b), z = Math.abs(p - c);
                            return x <= y && x <= z ? a : y <= z ? b : c; };
  for (let y = 0; y < h; y++) {
    const t = d[y * (s + 1)];
    for (let x = 0; x < s; x++) {
      const a = x >= 4 ? r[y * s + x - 4] : 0, b = y ? r[(y - 1) * s + x] : 0, c = y && x >= 4 ? r[(y - 1) * s + x - 4] : 0;
      const v = d[y * (s + 1) + 1 + x];
      r[y * s + x] = [v, v + a, v + b, v + ((a + b) >> 1), v + pa(a, b, c)][t];
    }
  }
  return r;
}

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vg-pack-'));
const src = path.join(dir, 'src'), out = path.join(dir, 'out');
const put = (rel, body) => { fs.mkdirSync(path.dirname(path.join(src, rel)), {recursive: true}); fs.writeFileSync(path.join(src, rel), body); };
const picture = plainPng(96, 64, (x, y) => [(x * 7) & 255, (y * 5) & 255, ((x ^ y) * 3) & 255, x < 10 ? 0 : 255]);
put('assets/sky.png', picture);
put('assets/broken.png', Buffer.concat([picture.subarray(0, 40), Buffer.from('cut short')]));
put('assets/audio/sfx/hit.wav', 'RIFF wave');
put('assets/audio/sfx/hit.ogg', 'OggS vorbis');
put('assets/audio/sfx/lonely.wav', 'RIFF wave only');
put('assets/audio/music/menu.ogg', 'OggS music');
put('data/table.json', '{"a":1}');
const web = path.join(dir, 'web');
fs.mkdirSync(path.join(web, 'assets/audio/music'), {recursive: true});
fs.writeFileSync(path.join(web, 'assets/audio/music/menu.ogg'), 'OggS smaller');
put('data/table.json.corrupt-123', 'damaged');
try {
  execFileSync(process.execPath, [PACK, src, out, web], {stdio: 'pipe'});
  const packed = fs.readFileSync(path.join(out, 'assets/sky.png'));
  check(packed.length <= picture.length, `the picture grew (${picture.length} -> ${packed.length})`);
  check(pixels(packed).equals(pixels(picture)), 'the picture\'s pixels changed');
  check(packed.includes(Buffer.from('Software\0test')), 'the picture lost its text chunk');
  check(fs.readFileSync(path.join(out, 'assets/broken.png')).equals(fs.readFileSync(path.join(src, 'assets/broken.png'))),
        'a file that is not a readable PNG was not copied as it is');
  check(!fs.existsSync(path.join(out, 'assets/audio/sfx/hit.wav')), 'a WAV with an Ogg twin was shipped');
  check(fs.existsSync(path.join(out, 'assets/audio/sfx/hit.ogg')), 'the Ogg twin is missing');
  check(fs.existsSync(path.join(out, 'assets/audio/sfx/lonely.wav')), 'a WAV without a twin was left out');
  check(String(fs.readFileSync(path.join(out, 'assets/audio/music/menu.ogg'))) === 'OggS smaller',
        'the page\'s own copy of the music did not replace the desktop one');
  check(fs.existsSync(path.join(out, 'data/table.json')), 'a data table is missing');
  check(!fs.existsSync(path.join(out, 'data/table.json.corrupt-123')), 'a kept-aside damaged copy was shipped');
  // A second run with one source gone removes its copy and leaves the rest.
  fs.rmSync(path.join(src, 'data/table.json'));
  execFileSync(process.execPath, [PACK, src, out, web], {stdio: 'pipe'});
  check(!fs.existsSync(path.join(out, 'data/table.json')), 'a file the source no longer has stayed');
  check(fs.existsSync(path.join(out, 'assets/sky.png')), 'an unchanged file went missing on the second run');
} finally {
  fs.rmSync(dir, {recursive: true, force: true});
}
if (failures.length) {
  console.log('FAIL\n' + failures.join('\n'));
  process.exit(1);
}
console.log('ok');
