// Keeps the game for offline play: everything is fetched from the network when it can be (so a
// new version arrives at once) and kept in the cache, which answers when the network can't.
const CACHE = "pufterin";
const GAME = ["./", "index.html", "page.js", "pufterin.js", "pufterin.wasm", "pufterin.data",
              "manifest.webmanifest", "icon.svg"];

self.addEventListener("install", (event) => {
    event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(GAME)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));

self.addEventListener("fetch", (event) => {
    const request = event.request;
    if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
    event.respondWith(fetch(request).then((response) => {
        if (response.ok) {
            const copy = response.clone();
            caches.open(CACHE).then((cache) => cache.put(request, copy));
        }
        return response;
    }).catch(() => caches.match(request, {ignoreSearch: true}).then((kept) => kept || Response.error())));
});
