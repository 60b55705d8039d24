// The page's service worker: the whole build is cached at install, so solo
// play starts without the network (each file revalidated with the service,
// so what the page has just downloaded is not downloaded again); the service's own requests always go to
// the network. A new build installs beside the old one and takes over when
// the page asks (after the game has saved).
'use strict';
const BUILD = '@BUILD@';
const CACHE = 'vornglade-' + BUILD;
const FILES = @FILES@;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES.map((f) => new Request(f, {cache: 'no-cache'})))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('vornglade-') && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('message', (event) => {
  if (event.data && event.data.type === 'skip-waiting') self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope);
  let path = url.pathname.startsWith(scope.pathname) ? url.pathname.slice(scope.pathname.length) : null;
  if (path === '') path = 'index.html';
  // Only the build's own files come from the cache; everything else is the service.
  if (path === null || !FILES.includes(path)) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const hit = await cache.match(path);
    if (hit) return hit;
    const answer = await fetch(request);
    if (answer.ok) cache.put(path, answer.clone());
    return answer;
  })());
});
