// The page's service worker: keeps the page, the engine, the font and the shipped story in a
// cache of this build's own, so that the page plays offline after its first visit.
//
// One build, one cache: the page and the engine a page gets come from the same cache, the one of
// the worker that controls it, so a new page never runs with an old engine or the other way round
// (and should the worker change while a page loads, the page names the hashes of its files, so
// the browser refuses another build's; the page then loads again). A new build (a new version
// below, which is a hash of the build's files) installs a new worker beside the old one; it
// fetches every file of its build again, checked against the hashes below (a file of another build
// fails the install, which is tried again later), and takes over once no page of the old build is
// open; then the old cache is deleted.
//
// The stories (the shipped one and any other the page is pointed at) and their endings records
// are data, not code: they come from the network when it answers, so an author's edited story is
// seen at once, and from the cache when it does not.
"use strict";

// Written by scripts/web.sh: the build's version, its page's files with their SHA-256 hashes (in
// the form fetch checks), and the story files to keep.
const BUILD = { version: "", code: {}, data: [] };

const CACHE_PREFIX = "brackenmoor-";
const CACHE = CACHE_PREFIX + BUILD.version;

// The path of a request inside the worker's folder ("" for the folder itself), or null for a
// request elsewhere.
function fileOf(url) {
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return null;
  return decodeURIComponent(url.pathname.slice(scope.pathname.length));
}

async function keep(cache, file, integrity) {
  // no-cache: asked of the server again, never taken unchecked from the browser's HTTP cache.
  const response = await fetch(new Request(file, { cache: "no-cache", integrity }));
  if (!response.ok) throw new Error(`${file}: ${response.status} ${response.statusText}`);
  await cache.put(file, response);
}

self.addEventListener("install", (event) => {
  event.waitUntil(
    caches.open(CACHE).then((cache) =>
      Promise.all([
        ...Object.entries(BUILD.code).map(([file, hash]) => keep(cache, file, hash)),
        ...BUILD.data.map((file) => keep(cache, file, "")),
      ]),
    ),
  );
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) =>
        Promise.all(names.filter((n) => n.startsWith(CACHE_PREFIX) && n !== CACHE).map((n) => caches.delete(n))),
      ),
  );
});

// The build's own files from its cache (the network only for one missing from it).
async function fromBuild(request, file) {
  const cache = await caches.open(CACHE);
  return (await cache.match(file)) || fetch(request);
}

// Data from the network, a copy kept for later; from the cache when the network fails.
async function fromNetworkElseCache(request, file) {
  const cache = await caches.open(CACHE);
  try {
    const response = await fetch(request);
    if (response.ok) await cache.put(file, response.clone());
    return response;
  } catch (e) {
    const kept = await cache.match(file);
    if (kept) return kept;
    throw e;
  }
}

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const file = fileOf(new URL(request.url));
  if (file === null) return;
  if (file === "" || file === "index.html") {
    // The page, whatever its query (?seed=, ?story=).
    event.respondWith(fromBuild(request, "index.html"));
  } else if (Object.hasOwn(BUILD.code, file)) {
    event.respondWith(fromBuild(request, file));
  } else {
    event.respondWith(fromNetworkElseCache(request, file));
  }
});
