// The page's service worker: keeps every file of one build in the browser, so that the
// game starts from the home screen with no network, its save being in the browser's
// storage already. scripts/web writes the build's version (a hash of its files) and its
// file list in place of the two markers below.
//
// A new build comes as a new worker with a cache of its own, filled while the old build
// goes on: it takes over only once no page of the old build is open (a page keeps the
// build it started with, the music it fetches later included), and then deletes the
// caches of older builds.
'use strict';
const kVersion = /*@SW_VERSION@*/ 'dev';
const kFiles = /*@SW_FILES@*/ [];
const kPrefix = 'sleighworks-';
const kCache = kPrefix + kVersion;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kFiles)));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(kPrefix) && name !== kCache) await caches.delete(name);
    }
    // The first visit's page is taken over at once, so what it fetches later (the music)
    // comes from the cache too.
    await self.clients.claim();
  })());
});

// The build's own files come from its cache; anything else, or a file the cache lacks,
// from the network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(kCache);
    const hit = await cache.match(request, { ignoreSearch: true });
    if (hit) return hit;
    return fetch(request);
  })());
});
