#!/usr/bin/env node
// Browser tests of the web build: the real vornglade-service serves the page
// on an ephemeral loopback port, and Debian's Chromium (driven by
// playwright-core, no browser download) plays it headless.
//
//   node browser_tests.js --service PATH --page DIR [--only NAME] [--figures FILE]
//
// Exit 0 when every test passed, 1 when one failed, 77 (skipped) when
// Chromium cannot start here.
'use strict';
const {spawn} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

function arg(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}
const SERVICE = arg('--service');
const PAGE = arg('--page');
const ONLY = arg('--only', '');
const FIGURES = arg('--figures', '');
const CHROMIUM = process.env.VORNGLADE_CHROMIUM || ['/usr/bin/chromium', '/usr/bin/chromium-browser']
  .find((p) => fs.existsSync(p));
const SKIP = 77;

let playwright;
try {
  playwright = require('playwright-core');
} catch (e) {
  console.log('SKIP: playwright-core is not installed (tools/bootstrap.sh installs it): ' + e.message);
  process.exit(SKIP);
}
if (!SERVICE || !PAGE || !fs.existsSync(path.join(PAGE, 'index.html'))) {
  console.error('usage: browser_tests.js --service PATH --page DIR (DIR holds the web build\'s index.html)');
  process.exit(1);
}
if (!CHROMIUM) {
  console.log('SKIP: no Chromium at /usr/bin/chromium (install Debian\'s chromium, or set VORNGLADE_CHROMIUM)');
  process.exit(SKIP);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// ---------------------------------------------------------------- the service
class Service {
  constructor(extra = []) {
    this.extra = extra;
    this.dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vg-web-'));
    this.proc = null;
    this.port = 0;
  }
  async start(port = 0) {
    const args = ['--bind', '127.0.0.1', '--port', String(port), '--db', path.join(this.dir, 'service.sqlite3'),
                  '--web', PAGE, '--quiet', ...this.extra];
    // The version policy file is made in the (temporary) user data folder.
    const env = {...process.env, HOME: this.dir, XDG_DATA_HOME: this.dir, XDG_CONFIG_HOME: this.dir};
    this.proc = spawn(SERVICE, args, {stdio: ['ignore', 'pipe', 'pipe'], env});
    this.stderr = '';
    this.proc.stderr.on('data', (d) => { this.stderr += d; });
    this.port = await new Promise((resolve, reject) => {
      let out = '';
      const timer = setTimeout(() => reject(new Error('the service did not start: ' + this.stderr)), 15000);
      this.proc.stdout.on('data', (d) => {
        out += d;
        const m = /listening on http:\/\/127\.0\.0\.1:(\d+)/.exec(out);
        if (m) { clearTimeout(timer); resolve(Number(m[1])); }
      });
      this.proc.on('exit', (code) => { clearTimeout(timer); reject(new Error('the service quit (' + code + '): ' + this.stderr)); });
    });
    return this.port;
  }
  get origin() { return `http://127.0.0.1:${this.port}`; }
  async stop() {
    if (!this.proc || this.proc.exitCode !== null) return;
    const exited = new Promise((r) => this.proc.once('exit', r));
    this.proc.kill('SIGTERM');
    await Promise.race([exited, sleep(5000)]);
    if (this.proc.exitCode === null) this.proc.kill('SIGKILL');
  }
}

// ---------------------------------------------------------------- helpers
async function launch() {
  return playwright.chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    // Software WebGL 2 (SwiftShader); no calls home from a closed network.
    args: ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
           '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
           '--disable-quic', '--disable-background-timer-throttling', '--disable-renderer-backgrounding'],
  });
}

async function firstFrame(page, timeout = 60000) {
  await page.waitForFunction(() => window.VorngladePage && window.VorngladePage.firstFrameMs !== null, null,
                             {timeout, polling: 100});
  return page.evaluate(() => window.VorngladePage.firstFrameMs);
}

async function framesAfter(page, count, timeout = 30000) {
  const start = await page.evaluate(() => window.VorngladePage.frames);
  await page.waitForFunction((n) => window.VorngladePage.frames >= n, start + count, {timeout, polling: 50});
}

// Distinct colours in a grid of samples of the canvas, and the share of
// samples that differ from the most common colour.
async function canvasVariety(page) {
  return page.evaluate(() => {
    const c = document.getElementById('canvas');
    const copy = document.createElement('canvas');
    copy.width = 160; copy.height = 90;
    const g = copy.getContext('2d');
    g.drawImage(c, 0, 0, copy.width, copy.height);
    const px = g.getImageData(0, 0, copy.width, copy.height).data;
    const counts = new Map();
    for (let i = 0; i < px.length; i += 4) {
      const key = (px[i] >> 3) << 10 | (px[i + 1] >> 3) << 5 | (px[i + 2] >> 3);
      counts.set(key, (counts.get(key) || 0) + 1);
    }
    const most = Math.max(...counts.values());
    return {colours: counts.size, other: 1 - most / (px.length / 4)};
  });
}

const camera = (page) => page.evaluate(() => window.VorngladePage.camera || null);

async function waitForRun(page) {
  // --autoplay starts a run from the camp: the view then follows the hero.
  await page.waitForFunction(() => window.VorngladePage.gameplayState === 'playing' ||
                                   window.VorngladePage.gameplayState === 'bossfight', null,
                             {timeout: 60000, polling: 100}).catch(() => {});
  await framesAfter(page, 30);
}

async function holdKey(page, key, ms) {
  await page.keyboard.down(key);
  await sleep(ms);
  await page.keyboard.up(key);
}

// ---------------------------------------------------------------- tests
const figures = {};
const tests = [];
const test = (name, fn) => tests.push({name, fn});

test('page_draws_first_frame', async ({browser, service}) => {
  const context = await browser.newContext({viewport: {width: 1280, height: 720}});
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  // The sound effects ship as Ogg Vorbis only: every one of them must load.
  page.on('console', (m) => { if (/could not be loaded|could not open/i.test(m.text())) errors.push(m.text()); });
  await page.goto(service.origin + '/');
  figures.first_frame_ms = await firstFrame(page);
  await framesAfter(page, 10);
  const v = await canvasVariety(page);
  if (v.colours < 8 || v.other < 0.05) throw new Error(`the first frames are blank (${v.colours} colours)`);
  await page.screenshot({path: path.join(os.tmpdir(), 'vornglade-web-camp.png')});
  if (errors.length) throw new Error('page errors: ' + errors.join('; '));
  await context.close();
});

test('keyboard_moves_hero', async ({browser, service}) => {
  const context = await browser.newContext({viewport: {width: 1280, height: 720}});
  const page = await context.newPage();
  await page.goto(service.origin + '/?autoplay');
  await firstFrame(page);
  await waitForRun(page);
  await page.click('#canvas', {position: {x: 5, y: 5}}).catch(() => {});
  const before = await camera(page);
  await holdKey(page, 'KeyD', 1200);
  await framesAfter(page, 5);
  const after = await camera(page);
  if (!before || !after) throw new Error('the page was never told where the view looks');
  if (!(after.x - before.x > 40)) throw new Error(`holding D did not move the hero right (${before.x} → ${after.x})`);
  const before2 = await camera(page);
  await holdKey(page, 'ArrowUp', 1200);
  await framesAfter(page, 5);
  const after2 = await camera(page);
  if (!(before2.y - after2.y > 40)) throw new Error(`holding the up arrow did not move the hero up (${before2.y} → ${after2.y})`);
  await page.screenshot({path: path.join(os.tmpdir(), 'vornglade-web-run.png')});
  await context.close();
});

test('touch_moves_hero', async ({browser, service}) => {
  const context = await browser.newContext({viewport: {width: 1280, height: 720}, hasTouch: true});
  const page = await context.newPage();
  await page.goto(service.origin + '/?autoplay');
  await firstFrame(page);
  await waitForRun(page);
  const cdp = await context.newCDPSession(page);
  const before = await camera(page);
  // A drag to the right from the left half of the screen: the touch stick.
  const touch = (type, x, y) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: type === 'touchEnd' ? [] : [{x, y, id: 1}]});
  await touch('touchStart', 300, 450);
  for (let i = 1; i <= 8; i++) { await touch('touchMove', 300 + i * 15, 450); await sleep(30); }
  await sleep(1500);
  await touch('touchEnd', 420, 450);
  await framesAfter(page, 5);
  const after = await camera(page);
  if (!before || !after) throw new Error('the page was never told where the view looks');
  if (!(after.x - before.x > 40)) throw new Error(`a touch drag did not move the hero right (${before.x} → ${after.x})`);
  await context.close();
});

test('gamepad_moves_hero', async ({browser, service}) => {
  const context = await browser.newContext({viewport: {width: 1280, height: 720}});
  const page = await context.newPage();
  // A standard-layout pad the page's gamepad API reports (headless Chromium has none).
  await page.addInitScript(() => {
    const button = () => ({pressed: false, touched: false, value: 0});
    const pad = {id: 'Test pad (standard)', index: 0, connected: true, mapping: 'standard', timestamp: 0,
                 axes: [0, 0, 0, 0], buttons: Array.from({length: 17}, button)};
    window.testPad = pad;
    navigator.getGamepads = () => [pad];
  });
  await page.goto(service.origin + '/?autoplay');
  await firstFrame(page);
  await waitForRun(page);
  await page.evaluate(() => {
    const e = new Event('gamepadconnected');
    e.gamepad = window.testPad;
    window.dispatchEvent(e);
  });
  await framesAfter(page, 5);
  const before = await camera(page);
  await page.evaluate(() => { window.testPad.axes[0] = 1; window.testPad.timestamp = performance.now(); });
  await sleep(1200);
  await page.evaluate(() => { window.testPad.axes[0] = 0; window.testPad.timestamp = performance.now(); });
  await framesAfter(page, 5);
  const after = await camera(page);
  if (!before || !after) throw new Error('the page was never told where the view looks');
  if (!(after.x - before.x > 40)) throw new Error(`the left stick did not move the hero right (${before.x} → ${after.x})`);
  await context.close();
});

test('run_plays_30_seconds', async ({browser, service}) => {
  const context = await browser.newContext({viewport: {width: 1280, height: 720}});
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(service.origin + '/?autoplay');
  await firstFrame(page);
  await waitForRun(page);
  const startFrames = await page.evaluate(() => window.VorngladePage.frames);
  const t0 = Date.now();
  // Walk in circles so the run sees enemies, hits and pickups.
  const keys = ['KeyD', 'KeyS', 'KeyA', 'KeyW'];
  for (let i = 0; Date.now() - t0 < 30000; i++) await holdKey(page, keys[i % 4], 1500);
  const frames = (await page.evaluate(() => window.VorngladePage.frames)) - startFrames;
  const seconds = (Date.now() - t0) / 1000;
  figures.run_fps = Math.round((frames / seconds) * 10) / 10;
  const state = await page.evaluate(() => window.VorngladePage.gameplayState);
  if (errors.length) throw new Error('page errors: ' + errors.join('; '));
  if (frames < 100) throw new Error(`only ${frames} frames in ${seconds} s`);
  if (!state) throw new Error('the game stopped telling the page what the player does');
  await context.close();
});

test('reload_keeps_profile_and_settings', async ({browser, service}) => {
  const context = await browser.newContext({viewport: {width: 1280, height: 720}});
  const page = await context.newPage();
  await page.goto(service.origin + '/?autoplay');
  await firstFrame(page);
  await waitForRun(page);
  // What the game wrote to its user folder, as it is in IndexedDB after the flush.
  const files = async () => page.evaluate(async () => {
    await window.VorngladePage.storageSettled();
    const out = {};
    const FS = window.Module.FS;
    for (const name of FS.readdir('/vornglade')) {
      if (name === '.' || name === '..') continue;
      const st = FS.stat('/vornglade/' + name);
      if (FS.isFile(st.mode)) out[name] = FS.readFile('/vornglade/' + name, {encoding: 'utf8'});
    }
    return out;
  });
  // F3 turns the performance line on: a setting the game saves.
  await holdKey(page, 'F3', 150);
  await page.waitForFunction(() => {
    try {
      return JSON.parse(window.Module.FS.readFile('/vornglade/vornglade_settings.json', {encoding: 'utf8'}))
        .show_performance_monitor === true;
    } catch (e) { return false; }
  }, null, {timeout: 10000, polling: 100});
  const before = await files();
  const profileName = 'vornglade_profile.json';
  if (!before[profileName]) throw new Error('no profile in the user folder: ' + Object.keys(before).join(', '));
  await page.reload();
  await firstFrame(page);
  await framesAfter(page, 10);
  const after = await files();
  const id = (p) => p.device_id || p.profile_device_id || JSON.stringify(p).slice(0, 200);
  if (id(JSON.parse(after[profileName] || '{}')) !== id(JSON.parse(before[profileName])))
    throw new Error('the profile after the reload is another one');
  const settings = JSON.parse(after['vornglade_settings.json'] || '{}');
  if (settings.show_performance_monitor !== true) throw new Error('the setting was lost in the reload');
  await context.close();
});

test('service_worker_and_manifest', async ({browser, service}) => {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(service.origin + '/');
  await firstFrame(page);
  const sw = await page.evaluate(async () => {
    const reg = await navigator.serviceWorker.ready;
    return {active: !!reg.active, state: reg.active && reg.active.state, scope: reg.scope};
  });
  if (!sw.active || sw.state !== 'activated') throw new Error('no active service worker: ' + JSON.stringify(sw));
  const manifestUrl = await page.evaluate(() => document.querySelector('link[rel=manifest]').href);
  const res = await page.request.get(manifestUrl);
  if (res.headers()['content-type'] !== 'application/manifest+json') throw new Error('manifest MIME type ' + res.headers()['content-type']);
  const m = await res.json();
  for (const key of ['name', 'short_name', 'start_url', 'display', 'icons'])
    if (!m[key]) throw new Error('manifest lacks ' + key);
  if (!['standalone', 'fullscreen', 'minimal-ui'].includes(m.display)) throw new Error('manifest display ' + m.display);
  const sizes = m.icons.map((i) => i.sizes);
  if (!sizes.includes('192x192') || !sizes.includes('512x512')) throw new Error('manifest icons ' + sizes);
  for (const icon of m.icons) {
    const r = await page.request.get(new URL(icon.src, manifestUrl).href);
    const body = await r.body();
    const w = body.readUInt32BE(16), h = body.readUInt32BE(20);
    if (r.headers()['content-type'] !== 'image/png' || `${w}x${h}` !== icon.sizes) throw new Error('icon ' + icon.src);
  }
  const wasm = await page.request.get(service.origin + '/vornglade.wasm');
  if (wasm.headers()['content-type'] !== 'application/wasm') throw new Error('wasm MIME type');
  if (!/no-cache/.test((await page.request.get(service.origin + '/sw.js')).headers()['cache-control']))
    throw new Error('sw.js may be cached without a check');
  await context.close();
});

test('offline_solo_play_starts', async ({browser, service}) => {
  const context = await browser.newContext({viewport: {width: 1280, height: 720}});
  const page = await context.newPage();
  await page.goto(service.origin + '/');
  await firstFrame(page);
  await page.evaluate(async () => { await navigator.serviceWorker.ready; });
  // Every file of the build is in the worker's cache before the service goes away.
  await page.waitForFunction(async () => {
    const names = await caches.keys();
    for (const n of names) if ((await (await caches.open(n)).keys()).length >= 8) return true;
    return false;
  }, null, {timeout: 30000, polling: 250});
  await service.stop();
  await page.goto(service.origin + '/?autoplay');
  await firstFrame(page);
  await waitForRun(page);
  const state = await page.evaluate(() => window.VorngladePage.gameplayState);
  if (state !== 'playing' && state !== 'bossfight') throw new Error('no solo run offline (the page says "' + state + '")');
  await service.start(service.port);
  await context.close();
});

test('online_guest_session_and_socket', async ({browser, service}) => {
  const context = await browser.newContext();
  const page = await context.newPage();
  const guest = new Promise((resolve) => {
    page.on('response', async (r) => {
      if (new URL(r.url()).pathname !== '/guest/session') return;
      const h = r.request().headers();
      resolve({status: r.status(), platform: h['x-vornglade-platform'], body: await r.json().catch(() => null)});
    });
  });
  await page.goto(service.origin + '/');
  await firstFrame(page);
  // The game's own online client asks for its guest session through fetch.
  const answer = await Promise.race([guest, sleep(20000).then(() => null)]);
  if (!answer) throw new Error('the game made no guest session');
  if (answer.status !== 200 || answer.platform !== 'web') throw new Error('guest session: ' + JSON.stringify(answer));
  const version = (await (await page.request.get(service.origin + '/manifest.webmanifest')).json()).version;
  // A lobby of its own, then the lobby's match socket through the browser's
  // WebSocket with the seat's token: the service greets the seat.
  const greeted = await page.evaluate((v) => (async () => {
    const headers = {'Content-Type': 'application/json', 'X-Vornglade-Client-Version': v,
                     'X-Vornglade-Protocol-Version': '3', 'X-Vornglade-Platform': 'web'};
    const device = 'web-socket-test-device';
    const g = await (await fetch('/guest/session', {method: 'POST', headers,
      body: JSON.stringify({device_id: device, guest_key: 'ab'.repeat(32), name: 'Web'})})).json();
    const token = g && g.session && g.session.token;
    if (!token) return {state: 'no guest token'};
    const l = await (await fetch('/lobbies', {method: 'POST', headers: {...headers, Authorization: 'Bearer ' + token},
      body: JSON.stringify({hero: 0, dungeon: 0})})).json();
    if (!l || !l.lobby || !l.ws_token) return {state: 'no lobby', answer: l};
    const q = new URLSearchParams({lobby_id: l.lobby.id, device_id: device, token: l.ws_token, client_version: v,
                                   platform: 'web', protocol: '3', roster_schema: '1', max_players: '2'});
    return await new Promise((resolve) => {
      const ws = new WebSocket(`ws://${location.host}${l.endpoint}?${q}`);
      const timer = setTimeout(() => resolve({state: 'timeout'}), 8000);
      ws.onmessage = (e) => {
        let m = null;
        try { m = JSON.parse(e.data); } catch (_) {}
        if (m && m.type === 'connected') { clearTimeout(timer); resolve({state: 'open', device: m.device_id}); ws.close(1000); }
      };
      ws.onclose = (e) => { clearTimeout(timer); resolve({state: 'closed', code: e.code}); };
    });
  })(), version);
  if (greeted.state !== 'open' || greeted.device !== 'web-socket-test-device')
    throw new Error('the lobby socket did not open: ' + JSON.stringify(greeted));
  await context.close();
});

test('page_storage_keeps_damaged_records_and_commits_durably', async ({browser, service}) => {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(service.origin + '/');
  await page.evaluate(() => window.VorngladePage.storageReady);
  const idb = (fn, arg) => page.evaluate(async ([body, a]) => {
    const db = await new Promise((res, rej) => {
      const r = indexedDB.open('vornglade-page', 1);
      r.onupgradeneeded = () => r.result.createObjectStore('records');
      r.onsuccess = () => res(r.result);
      r.onerror = () => rej(r.error);
    });
    const run = new Function('db', 'a', body);
    const out = await run(db, a);
    db.close();
    return out;
  }, [fn, arg]);
  const damaged = '{"schema_version":3,"session":"not a map","account":{},"guest_key":""}';
  // A journal whose shape looks right but which the game would refuse (a pickup of 0 gold).
  const damagedJournal = JSON.stringify({schema_version: 1, finished: {}, outbox: {a: [
    {profile_device_id: 'a', match_id: 'm', event_id: 'e', amount: 0, collected_at: 1}]}});
  await idb(`return new Promise((res) => { const tx = db.transaction('records', 'readwrite');
    tx.objectStore('records').put({text: a[0], revision: 4}, 'vornglade.session.v1');
    tx.objectStore('records').put({text: a[1], revision: 0}, 'vornglade.boss-loot-journal.v1');
    tx.oncomplete = () => res(true); });`, [damaged, damagedJournal]);
  await page.reload();
  await page.evaluate(() => window.VorngladePage.storageReady);
  await page.waitForFunction(() => !JSON.parse(window.VorngladeSession.status()).pending, null, {timeout: 10000});
  const all = await idb(`return new Promise((res) => { const out = {}; const tx = db.transaction('records');
    const c = tx.objectStore('records').openCursor();
    c.onsuccess = () => { if (c.result) { out[c.result.key] = c.result.value; c.result.continue(); } };
    tx.oncomplete = () => res(out); });`);
  const asideKey = Object.keys(all).find((k) => k.startsWith('vornglade.session.v1.corrupt-'));
  if (!asideKey || all[asideKey].text !== damaged) throw new Error('the damaged session record was not kept aside: ' + Object.keys(all));
  if (!Object.keys(all).some((k) => k.startsWith('vornglade.boss-loot-journal.v1.corrupt-')))
    throw new Error('the damaged journal record was not kept aside');
  if (await page.evaluate(() => window.VorngladeSession.read()) === damaged) throw new Error('the damaged record is still read');
  // The game seeds the emptied store and commits its guest session there; the writes below come after.
  await page.waitForFunction(() => {
    try { return JSON.parse(window.VorngladeSession.read()).session.token !== '' &&
                 !JSON.parse(window.VorngladeSession.status()).pending; } catch (e) { return false; }
  }, null, {timeout: 30000, polling: 100});
  // A write is reported committed only once IndexedDB holds it.
  const record = JSON.stringify({schema_version: 3, session: {token: '', expires_at: 0}, account: {}, guest_key: ''});
  const seen = await page.evaluate(async (text) => {
    const ticket = window.VorngladeSession.write(text, JSON.parse(window.VorngladeSession.status()).revision);
    for (let i = 0; i < 200; i++) {
      const st = JSON.parse(window.VorngladeSession.status());
      if (st.operation === ticket && st.outcome) {
        const stored = await new Promise((res) => {
          const r = indexedDB.open('vornglade-page', 1);
          r.onsuccess = () => {
            const g = r.result.transaction('records').objectStore('records').get('vornglade.session.v1');
            g.onsuccess = () => { res(g.result); r.result.close(); };
          };
        });
        return {outcome: st.outcome, stored, status: st};
      }
      await new Promise((r) => setTimeout(r, 5));
    }
    return null;
  }, record);
  if (!seen || seen.outcome !== 'committed') throw new Error('the write did not commit: ' + JSON.stringify(seen));
  if (!seen.stored || seen.stored.text !== record) throw new Error('"committed" before IndexedDB held the record');
  // A write against a stale revision is a conflict, not a silent overwrite.
  const conflict = await page.evaluate(async (text) => {
    const ticket = window.VorngladeSession.write(text, JSON.parse(window.VorngladeSession.status()).revision - 1);
    for (let i = 0; i < 200; i++) {
      const st = JSON.parse(window.VorngladeSession.status());
      if (st.operation === ticket && st.outcome) return st.outcome;
      await new Promise((r) => setTimeout(r, 5));
    }
    return null;
  }, record.replace('"guest_key":""', '"guest_key":"' + 'a'.repeat(64) + '"'));
  if (conflict !== 'conflict') throw new Error('a stale write came out as ' + conflict);
  await context.close();
});

test('account_session_lives_in_the_page_across_a_reload', async ({browser, service}) => {
  const context = await browser.newContext();
  const page = await context.newPage();
  const guestRequests = [];
  page.on('request', (r) => { if (new URL(r.url()).pathname === '/guest/session') guestRequests.push(r.url()); });
  const storedToken = () => page.evaluate(() => {
    try { return JSON.parse(window.VorngladeSession.read()).session.token || ''; } catch (e) { return ''; }
  });
  const accountFile = () => page.evaluate(async () => {
    await window.VorngladePage.storageSettled();
    return window.Module.FS.readdir('/vornglade').includes('vornglade_account.json');
  });
  await page.goto(service.origin + '/');
  await firstFrame(page);
  // The game seeds the page's store, makes its guest session and commits it there.
  await page.waitForFunction(() => {
    try { return JSON.parse(window.VorngladeSession.read()).session.token !== ''; } catch (e) { return false; }
  }, null, {timeout: 30000, polling: 100});
  const token = await storedToken();
  if (await accountFile()) throw new Error('the session was also written to the user folder');
  const before = guestRequests.length;
  await page.reload();
  await firstFrame(page);
  await framesAfter(page, 60);
  if (guestRequests.length !== before) throw new Error('the game asked for a new guest session after the reload');
  if (await storedToken() !== token) throw new Error('the page holds another session after the reload');
  if (await accountFile()) throw new Error('the session was written to the user folder after the reload');
  await context.close();
});

test('loot_journal_lives_in_the_page_across_a_reload', async ({browser, service}) => {
  const context = await browser.newContext();
  const page = await context.newPage();
  const journal = () => page.evaluate(() => window.VorngladeBossLootJournal.read());
  const profile = () => page.evaluate(async () => {
    await window.VorngladePage.storageSettled();
    try { return JSON.parse(window.Module.FS.readFile('/vornglade/vornglade_profile.json', {encoding: 'utf8'})); }
    catch (e) { return null; }
  });
  await page.goto(service.origin + '/');
  await firstFrame(page);
  // At start the game writes the profile's (empty) outbox as the page's first record.
  await page.waitForFunction(() => !!window.VorngladeBossLootJournal.read() &&
                                   !JSON.parse(window.VorngladeBossLootJournal.status()).pending,
                             null, {timeout: 30000, polling: 100});
  const first = JSON.parse(await journal());
  if (first.schema_version !== 1 || JSON.stringify(first.outbox) !== '{}' || JSON.stringify(first.finished) !== '{}')
    throw new Error('the first record is not the empty outbox: ' + JSON.stringify(first));
  // Mid-journal: a gold pickup queued and a finished loot window, written as
  // the game writes them (a compare-and-swap on the record the page holds).
  const p = await profile();
  const owner = String((p && (p.economy_profile_id || p.device_id)) || 'web-owner').trim().toLowerCase();
  const intent = {profile_device_id: owner, match_id: 'match-web-1', event_id: 'gold-7', amount: 25,
                  collected_at: 1790000000123};
  const record = JSON.stringify({schema_version: 1, outbox: {[owner]: [intent]},
                                 finished: {[owner]: {'match-web-1': true}}});
  // The pickup, then the end of the loot window at once after it: the second
  // write does not wait for the first to be durable, and the last one is what IndexedDB keeps.
  const queued = JSON.stringify({schema_version: 1, outbox: {[owner]: [intent]}, finished: {}});
  const both = await page.evaluate(([a, b, held]) => {
    const j = window.VorngladeBossLootJournal;
    return [j.write(a, held), j.write(b, a), JSON.parse(j.status()).pending];
  }, [queued, record, await journal()]);
  if (!both[0] || !both[1]) throw new Error('the page refused a write against the record it holds: ' + both);
  if (!both[2]) throw new Error('the writes were reported durable before IndexedDB held them');
  await page.waitForFunction(() => !JSON.parse(window.VorngladeBossLootJournal.status()).pending, null,
                             {timeout: 10000, polling: 50});
  const stored = await page.evaluate(() => new Promise((res) => {
    const r = indexedDB.open('vornglade-page', 1);
    r.onsuccess = () => {
      const g = r.result.transaction('records').objectStore('records').get('vornglade.boss-loot-journal.v1');
      g.onsuccess = () => { res(g.result && g.result.text); r.result.close(); };
    };
  }));
  if (stored !== record) throw new Error('IndexedDB does not hold the last write: ' + stored);
  if (await page.evaluate(([t, e]) => window.VorngladeBossLootJournal.write(t, e), [record, 'stale']))
    throw new Error('the page took a write against a stale record');
  await page.waitForFunction(() => !JSON.parse(window.VorngladeBossLootJournal.status()).pending, null,
                             {timeout: 10000, polling: 50});
  await page.reload();
  await firstFrame(page);
  if (await journal() !== record) throw new Error('the journal after the reload is not the one written: ' + await journal());
  // The game adopts the page's outbox; it reaches the profile file with the next save (a run start).
  await page.goto(service.origin + '/?autoplay');
  await firstFrame(page);
  await waitForRun(page);
  await page.waitForFunction(() => {
    try {
      const p = JSON.parse(window.Module.FS.readFile('/vornglade/vornglade_profile.json', {encoding: 'utf8'}));
      return !!p.postboss_gold_outbox && Object.keys(p.postboss_gold_outbox).length > 0;
    } catch (e) { return false; }
  }, null, {timeout: 30000, polling: 200});
  const after = await profile();
  const kept = after.postboss_gold_outbox[owner];
  if (!Array.isArray(kept) || kept.length !== 1 || kept[0].event_id !== 'gold-7' || kept[0].amount !== 25)
    throw new Error('the profile did not take the journal\'s outbox: ' + JSON.stringify(after.postboss_gold_outbox));
  if (!after.postboss_loot_finished_outbox || !after.postboss_loot_finished_outbox[owner] ||
      after.postboss_loot_finished_outbox[owner]['match-web-1'] !== true)
    throw new Error('the profile did not take the journal\'s finished marks');
  if (await journal() !== record) throw new Error('the journal changed without a change to the outbox');
  await context.close();
});

// ---------------------------------------------------------------- runner
(async () => {
  let browser;
  try {
    browser = await launch();
  } catch (e) {
    console.log('SKIP: Chromium cannot start here: ' + String(e.message || e).split('\n')[0]);
    process.exit(SKIP);
  }
  const service = new Service();
  let failed = 0, passed = 0;
  try {
    await service.start();
    for (const t of tests) {
      if (ONLY && !ONLY.split(',').includes(t.name)) continue;
      const t0 = Date.now();
      try {
        await t.fn({browser, service});
        passed++;
        console.log(`ok   ${t.name} (${((Date.now() - t0) / 1000).toFixed(1)} s)`);
      } catch (e) {
        failed++;
        console.log(`FAIL ${t.name}: ${e.message}`);
      }
      if (!service.proc || service.proc.exitCode !== null) await service.start(service.port);
    }
  } finally {
    await service.stop();
    await browser.close();
    fs.rmSync(service.dir, {recursive: true, force: true});
  }
  if (Object.keys(figures).length) console.log('figures: ' + JSON.stringify(figures));
  if (FIGURES) fs.writeFileSync(FIGURES, JSON.stringify(figures, null, 2) + '\n');
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
})();
