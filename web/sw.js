// The service worker: the site's files kept in the browser's cache when the
// page is first opened, so that it opens again without a network, and a
// book fetched by its address (?book=) kept as it passes, so that it opens
// offline too. Each build names its own cache (the build writes its
// version below); the caches of other builds are removed once it runs.
"use strict";

const VERSION = "QUIRE_SITE_VERSION";
const SITE = `quire-site-${VERSION}`;
const BOOKS = "quire-books";
const FILES = [
  "./", "index.html", "compile.js", "page.js", "zip.js", "screen_model.js", "touch.js", "key_row.js",
  "reading_text.js", "keep.js", "address.js", "grid_size.js", "quire.js", "quire.wasm", "quire.data",
  "quire.css", "xterm.js", "addon-unicode-graphemes.js", "xterm.css", "manifest.webmanifest", "icons/icon-192.png", "icons/icon-512.png",
];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(SITE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith("quire-site-") && n !== SITE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The site's files from the cache, the network when the cache lacks one;
// a book from the network when it answers, else from the cache.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== "GET" || url.origin !== self.location.origin) return;
  if (/\.(zip|txt|epub)$/i.test(url.pathname)) {
    event.respondWith(fetch(request).then((response) => {
      if (response.ok) {
        const copy = response.clone();
        caches.open(BOOKS).then((cache) => cache.put(request, copy));
      }
      return response;
    }).catch(() => caches.open(BOOKS).then((cache) => cache.match(request))
      .then((kept) => kept || Response.error())));
    return;
  }
  const lookup = request.mode === "navigate" ? new Request(new URL("index.html", self.registration.scope)) : request;
  event.respondWith(caches.open(SITE)
    .then((cache) => cache.match(lookup, { ignoreSearch: request.mode === "navigate" }))
    .then((kept) => kept || fetch(request)));
});
