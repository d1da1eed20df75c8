// The site's service worker: it keeps every file of the site (site-files.json
// lists them, written when the site is built) so that the page, the module,
// its worklet and the demo riff load with no network once the page has been
// opened. It asks the network first, so that a site served anew is seen
// anew, and falls back on what it kept.

const cacheName = 'gravelhound';

self.addEventListener('install', (event) => {
    event.waitUntil((async () => {
        const files = await (await fetch('site-files.json', { cache: 'no-store' })).json();
        const cache = await caches.open(cacheName);
        await cache.addAll(files);
        await self.skipWaiting();
    })());
});

self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (event) => {
    const { request } = event;
    if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
    event.respondWith((async () => {
        const cache = await caches.open(cacheName);
        try {
            const response = await fetch(request);
            if (response.ok) await cache.put(request, response.clone());
            return response;
        } catch (offline) {
            const kept = await cache.match(request, { ignoreSearch: true });
            if (kept) return kept;
            throw offline;
        }
    })());
});
