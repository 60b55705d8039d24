#!/usr/bin/env node
// Figures of the web build in headless Chromium (software WebGL) on loopback:
//   node measure_page.js --service PATH --page DIR [--seconds N] [--shots DIR]
// - the first frame after a page load: a first visit and a second one;
// - the bytes the first visit downloads, as sent (compressed) and unpacked,
//   as the page saw them, and all bytes the service sent on the wire (the
//   page and its service worker, headers included), counted by a relay;
// - the game's own time per frame (not waiting for the display) during an
//   autoplayed run, with the performance line (F3) on and a screenshot every
//   10 s (the line shows the frame rate, the time and the number of mobs).
'use strict';
const {spawn} = require('child_process');
const net = require('net');
const fs = require('fs');
const os = require('os');
const path = require('path');
const playwright = require('playwright-core');

const arg = (n, d) => { const i = process.argv.indexOf(n); return i > 0 ? process.argv[i + 1] : d; };
const SERVICE = arg('--service'), PAGE = arg('--page'), SECONDS = Number(arg('--seconds', '60'));
const SHOTS = arg('--shots', os.tmpdir());
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

(async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vg-measure-'));
  const svc = spawn(SERVICE, ['--port', '0', '--db', path.join(dir, 'db'), '--web', PAGE, '--quiet'],
                    {env: {...process.env, HOME: dir, XDG_DATA_HOME: dir}, stdio: ['ignore', 'pipe', 'ignore']});
  const port = await new Promise((res) => { let o = ''; svc.stdout.on('data', (d) => { o += d; const m = /:(\d+)/.exec(o); if (m) res(m[1]); }); });
  // The browser talks to the service through a relay that counts what the service sends.
  let wire = 0;
  const relay = net.createServer((client) => {
    const upstream = net.connect(Number(port), '127.0.0.1');
    upstream.on('data', (d) => { wire += d.length; });
    client.pipe(upstream);
    upstream.pipe(client);
    client.on('error', () => upstream.destroy());
    upstream.on('error', () => client.destroy());
  });
  await new Promise((r) => relay.listen(0, '127.0.0.1', r));
  const origin = `http://127.0.0.1:${relay.address().port}`;
  const browser = await playwright.chromium.launch({executablePath: '/usr/bin/chromium', args: [
    '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding']});
  const context = await browser.newContext({viewport: {width: 1280, height: 720}});
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  let sent = 0, unpacked = 0;
  const sizes = {};
  cdp.on('Network.loadingFinished', (e) => { sent += e.encodedDataLength; });
  cdp.on('Network.responseReceived', (e) => { sizes[e.requestId] = e.response.url; });
  cdp.on('Network.dataReceived', (e) => { unpacked += e.dataLength; });
  const first = async () => {
    await page.waitForFunction(() => window.VorngladePage && window.VorngladePage.firstFrameMs !== null, null, {timeout: 60000});
    return page.evaluate(() => window.VorngladePage.firstFrameMs);
  };
  await page.goto(origin + '/');
  const cold = await first();
  await page.evaluate(async () => { await navigator.serviceWorker.ready; });
  await sleep(3000);
  const downloaded = {sent_bytes: sent, unpacked_bytes: unpacked, wire_bytes: wire};
  await page.goto(origin + '/');
  const warm = await first();
  await page.goto(origin + '/?autoplay');
  await first();
  await sleep(3000);
  await page.keyboard.press('F3');
  const samples = [];
  const keys = ['KeyD', 'KeyS', 'KeyA', 'KeyW'];
  const t0 = Date.now();
  for (let i = 0; Date.now() - t0 < SECONDS * 1000; i++) {
    await page.keyboard.down(keys[i % 4]);
    await sleep(2500);
    await page.keyboard.up(keys[i % 4]);
    const s = await page.evaluate(() => ({t: performance.now(), work: window.VorngladePage.frameWorkMs,
                                           frames: window.VorngladePage.frames}));
    samples.push(s);
    if (i % 4 === 3) await page.screenshot({path: path.join(SHOTS, `vornglade-measure-${samples.length}.png`)});
  }
  for (let i = 1; i < samples.length; i++)
    samples[i].fps = Math.round((samples[i].frames - samples[i - 1].frames) / ((samples[i].t - samples[i - 1].t) / 1000) * 10) / 10;
  console.log(JSON.stringify({first_frame_ms: {first_visit: Math.round(cold), second_visit: Math.round(warm)},
                              downloaded, samples: samples.map((s) => ({work_ms: Math.round(s.work * 100) / 100, fps: s.fps}))}, null, 1));
  await browser.close();
  relay.close();
  svc.kill('SIGTERM');
  fs.rmSync(dir, {recursive: true, force: true});
})();
