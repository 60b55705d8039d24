#!/usr/bin/env node
// Prepares the resource folder the page preloads, from a desktop build's:
//   pack_resources.js SOURCE_DIR OUT_DIR [WEB_DIR]
// - a file of WEB_DIR (the desktop build's copies made for the page, such as
//   the smaller music) replaces the file of the same path in SOURCE_DIR;
// - PNG pictures are compressed again, losslessly: the same pixels with the
//   row filters chosen per row and the strongest deflate (kept as they are
//   when that is not smaller, or when the file is not one this reads);
// - sound effects ship as Ogg Vorbis only (the game reads "<key>.ogg" when
//   "<key>.wav" is absent): a WAV with an Ogg twin beside it is left out;
// - "*.corrupt-*" files (kept-aside damage) are left out; all else is copied.
// A file whose source is unchanged since the last run is not done again.
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const [source, out, web] = process.argv.slice(2);
if (!source || !out) {
  console.error('usage: pack_resources.js SOURCE_DIR OUT_DIR');
  process.exit(2);
}

if (!fs.existsSync(source)) {
  console.error(`pack_resources: ${source} does not exist (a desktop build generates the art and sound first)`);
  process.exit(1);
}

const SIGNATURE = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);
const MAX_PIXELS = 1 << 26;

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

// The chunks of a PNG file, or null when it is not one this reads.
function chunks(file) {
  if (file.length < 8 || !file.subarray(0, 8).equals(SIGNATURE)) return null;
  const list = [];
  let at = 8;
  while (at + 12 <= file.length) {
    const size = file.readUInt32BE(at);
    if (size > file.length - at - 12) return null;
    list.push({type: file.toString('ascii', at + 4, at + 8), data: file.subarray(at + 8, at + 8 + size)});
    at += 12 + size;
  }
  return at === file.length && list.length && list[0].type === 'IHDR' ? list : null;
}

function paeth(a, b, c) {
  const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Raw rows (without filter bytes) from filtered scanlines; null when malformed.
function unfilter(data, width, height, bpp) {
  const stride = width * bpp;
  if (data.length !== (stride + 1) * height) return null;
  const raw = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const type = data[y * (stride + 1)];
    const src = y * (stride + 1) + 1, row = y * stride, up = row - stride;
    for (let x = 0; x < stride; x++) {
      const a = x >= bpp ? raw[row + x - bpp] : 0;
      const b = y > 0 ? raw[up + x] : 0;
      const c = y > 0 && x >= bpp ? raw[up + x - bpp] : 0;
      const v = data[src + x];
      switch (type) {
        case 0: raw[row + x] = v; break;
        case 1: raw[row + x] = v + a; break;
        case 2: raw[row + x] = v + b; break;
        case 3: raw[row + x] = v + ((a + b) >> 1); break;
        case 4: raw[row + x] = v + paeth(a, b, c); break;
        default: return null;
      }
    }
  }
  return raw;
}

// Scanlines with each row's filter the one whose bytes sum smallest as signed values.
function refilter(raw, width, height, bpp) {
  const stride = width * bpp;
  const outBuf = Buffer.alloc((stride + 1) * height);
  const trial = [0, 1, 2, 3, 4].map(() => Buffer.alloc(stride));
  for (let y = 0; y < height; y++) {
    const row = y * stride, up = row - stride;
    let best = 0, bestSum = Infinity;
    for (let type = 0; type < 5; type++) {
      const t = trial[type];
      let sum = 0;
      for (let x = 0; x < stride; x++) {
        const v = raw[row + x];
        const a = x >= bpp ? raw[row + x - bpp] : 0;
        const b = y > 0 ? raw[up + x] : 0;
        const c = y > 0 && x >= bpp ? raw[up + x - bpp] : 0;
        let f;
        switch (type) {
          case 0: f = v; break;
          case 1: f = v - a; break;
          case 2: f = v - b; break;
          case 3: f = v - ((a + b) >> 1); break;
          default: f = v - paeth(a, b, c); break;
        }
        f &= 0xff;
        t[x] = f;
        sum += f < 128 ? f : 256 - f;
      }
      if (sum < bestSum) { bestSum = sum; best = type; }
    }
    outBuf[y * (stride + 1)] = best;
    trial[best].copy(outBuf, y * (stride + 1) + 1);
  }
  return outBuf;
}

// The same picture in fewer bytes, or null when nothing smaller came out.
function recompress(file) {
  const list = chunks(file);
  if (!list) return null;
  const ihdr = list[0].data;
  if (ihdr.length !== 13) return null;
  const width = ihdr.readUInt32BE(0), height = ihdr.readUInt32BE(4);
  const depth = ihdr[8], colour = ihdr[9], interlace = ihdr[12];
  const channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour];
  if (depth !== 8 || !channels || interlace !== 0 || !width || !height || width * height > MAX_PIXELS) return null;
  let data;
  try { data = zlib.inflateSync(Buffer.concat(list.filter((c) => c.type === 'IDAT').map((c) => c.data))); }
  catch (e) { return null; }
  const raw = unfilter(data, width, height, channels);
  if (!raw) return null;
  const scan = refilter(raw, width, height, channels);
  let best = null;
  for (const strategy of [zlib.constants.Z_DEFAULT_STRATEGY, zlib.constants.Z_FILTERED]) {
    const packed = zlib.deflateSync(scan, {level: 9, memLevel: 9, strategy});
    if (!best || packed.length < best.length) best = packed;
  }
  const parts = [SIGNATURE];
  let wroteData = false;
  for (const c of list) {
    if (c.type !== 'IDAT') parts.push(chunk(c.type, c.data));
    else if (!wroteData) { parts.push(chunk('IDAT', best)); wroteData = true; }
  }
  const result = Buffer.concat(parts);
  return result.length < file.length ? result : null;
}

function walk(dir, relative, files) {
  for (const entry of fs.readdirSync(dir, {withFileTypes: true})) {
    const rel = relative ? relative + '/' + entry.name : entry.name;
    if (entry.isDirectory()) walk(path.join(dir, entry.name), rel, files);
    else if (entry.isFile()) files.push(rel);
  }
  return files;
}

const files = walk(source, '', []);
const replaced = new Set(web && fs.existsSync(web) ? walk(web, '', []) : []);
for (const rel of replaced) if (!files.includes(rel)) files.push(rel);
const keep = new Set();
let before = 0, after = 0;
for (const rel of files) {
  if (rel.includes('.corrupt-')) continue;
  if (/\/audio\/sfx\/[^/]+\.wav$/.test('/' + rel) && files.includes(rel.replace(/\.wav$/, '.ogg'))) continue;
  keep.add(rel);
  const from = path.join(replaced.has(rel) ? web : source, rel), to = path.join(out, rel);
  const st = fs.statSync(from);
  before += st.size;
  const done = fs.existsSync(to) && fs.statSync(to).mtimeMs === st.mtimeMs;
  if (!done) {
    fs.mkdirSync(path.dirname(to), {recursive: true});
    const body = fs.readFileSync(from);
    const smaller = rel.endsWith('.png') ? recompress(body) : null;
    fs.writeFileSync(to, smaller || body);
    fs.utimesSync(to, st.atime, st.mtime);
  }
  after += fs.statSync(to).size;
}
// Files of an earlier run that the source no longer has.
if (fs.existsSync(out))
  for (const rel of walk(out, '', [])) if (!keep.has(rel)) fs.rmSync(path.join(out, rel));
console.log(`pack_resources: ${keep.size} files, ${(before / 1e6).toFixed(2)} MB as built, ` +
            `${(after / 1e6).toFixed(2)} MB packed`);
