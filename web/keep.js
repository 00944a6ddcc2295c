// What the page keeps in the browser, only once the reader has turned
// keeping on in the settings panel: the settings themselves, the last book
// the reader opened (its files), and the program's reading state (the
// place each book was left, its bookmarks). Off, nothing is stored, and
// turning it off forgets everything kept.
"use strict";

window.QuireKeep = (() => {
  const SETTINGS = "quire.settings";
  const DEFAULTS = { keep: false, resume: false, bookmarks: false, textScale: 1 };
  const DB = "quire";
  const STORE = "kept";

  function settings() {
    try {
      return { ...DEFAULTS, ...JSON.parse(localStorage.getItem(SETTINGS) || "{}") };
    } catch {
      return { ...DEFAULTS };
    }
  }

  function saveSettings(values) {
    if (values.keep) localStorage.setItem(SETTINGS, JSON.stringify(values));
    else localStorage.removeItem(SETTINGS);
  }

  let opened = null;
  function database() {
    if (!opened) {
      opened = new Promise((resolve, reject) => {
        const request = indexedDB.open(DB, 1);
        request.onupgradeneeded = () => request.result.createObjectStore(STORE);
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
    }
    return opened;
  }

  async function run(mode, act) {
    const db = await database();
    return new Promise((resolve, reject) => {
      const transaction = db.transaction(STORE, mode);
      const request = act(transaction.objectStore(STORE));
      transaction.oncomplete = () => resolve(request.result);
      transaction.onerror = () => reject(transaction.error);
    });
  }

  const get = (key) => run("readonly", (store) => store.get(key));
  const put = (key, value) => run("readwrite", (store) => store.put(value, key));

  async function forget() {
    localStorage.removeItem(SETTINGS);
    await run("readwrite", (store) => store.clear());
  }

  // The reading state's files, as {name: bytes}, to put back into the
  // program's file system before it starts.
  async function stateFiles() {
    return (await get("state")) || {};
  }

  // The state directory's files now; stored when they differ from the
  // last stored. Resolves to whether anything was stored.
  let lastStored = "";
  async function keepState(FS, dir) {
    const files = {};
    let names = [];
    try {
      names = FS.readdir(dir).filter((n) => n !== "." && n !== ".." && FS.isFile(FS.stat(`${dir}/${n}`).mode));
    } catch {
      return false;
    }
    for (const name of names) files[name] = FS.readFile(`${dir}/${name}`);
    const signature = JSON.stringify(Object.entries(files).map(([n, b]) => [n, b.length, Array.from(b.subarray(0, 64))]))
      + names.map((n) => files[n].reduce((h, v) => (h * 31 + v) >>> 0, 7)).join();
    if (signature === lastStored) return false;
    lastStored = signature;
    await put("state", files);
    return true;
  }

  return { settings, saveSettings, get, put, forget, stateFiles, keepState };
})();
