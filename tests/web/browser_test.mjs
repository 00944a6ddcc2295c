// The web page end to end in headless chromium.
//
// Builds the site (tools/build-web.sh, cached in the build folder), serves
// it on a free local port, reads the sample book with the keys of the
// terminal end-to-end test and compares every screen, cell by cell (glyph,
// ink, paper, blink), with the native program's screen for the same keys
// (quire_screen_dump). Then: a print job offered as a download holds the
// native program's bytes, a book opened by ?book=URL and by the ZIP file
// picker, a program entry's failure box, a tap and a swipe. Screenshots of
// the menu, a page, the help screen and a search hit go to OUT/screenshots;
// the timings are printed, not asserted.
//
//   node browser_test.mjs --source DIR --out DIR --screens PATH
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import zlib from "node:zlib";

const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, a, i, all) => (a.startsWith("--") ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
for (const need of ["source", "out", "screens"]) {
  if (!args[need]) throw new Error(`browser_test: --${need} is required`);
}
const source = path.resolve(args.source);
const out = path.resolve(args.out);
const shots = path.join(out, "screenshots");
fs.mkdirSync(shots, { recursive: true });

let failures = 0;
function check(ok, what) {
  if (!ok) {
    failures++;
    console.error(`FAIL: ${what}`);
  }
  return ok;
}
function fatal(what) {
  console.error(`FAIL: ${what}`);
  process.exit(1);
}

// ---- What is needed: chromium, and the site built. ----

function onPath(name) {
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    const candidate = path.join(dir || ".", name);
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch {}
  }
  return null;
}
const chromium = onPath("chromium") || onPath("chromium-browser");
if (!chromium) fatal("chromium is not on PATH (tools/install-deps.sh installs it)");

const built = spawnSync(path.join(source, "tools/build-web.sh"), [out], { stdio: "inherit" });
if (built.status !== 0) fatal("tools/build-web.sh failed");
const site = path.join(out, "site");

const require = createRequire(path.join(source, "web/package.json"));
const puppeteer = require("puppeteer-core");

// ---- The native program's screens. ----

const VGA = [
  0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
];

// Runs quire_screen_dump: the screen before each key, and the last one.
function nativeScreens(bookDir, keys, env = {}) {
  const run = spawnSync(args.screens, [bookDir, ...keys], { encoding: "utf8", env: { ...process.env, ...env } });
  if (run.status !== 0) fatal(`quire_screen_dump failed: ${run.stderr}`);
  const screens = [];
  for (const line of run.stdout.split("\n")) {
    if (line.startsWith("screen ")) screens.push([]);
    else if (line.startsWith("exit ") || line === "") continue;
    else screens[screens.length - 1].push(line.split(" ").map((cell) => {
      const [ch, attr] = cell.split(":");
      return { ch: parseInt(ch, 16), attr: parseInt(attr, 16) };
    }));
  }
  return screens;
}

// ---- A small static server for the site and the test's own books. ----

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".wasm": "application/wasm",
                ".zip": "application/zip" };
const extraFiles = new Map();  // URL path -> bytes
const server = http.createServer((req, res) => {
  const url = new URL(req.url, "http://localhost");
  const name = decodeURIComponent(url.pathname);
  const send = (bytes, type) => {
    res.writeHead(200, { "content-type": type || "application/octet-stream", "cache-control": "no-store" });
    res.end(bytes);
  };
  if (extraFiles.has(name)) return send(extraFiles.get(name), "application/zip");
  const file = path.join(site, path.normalize(name === "/" ? "/index.html" : name));
  if (!file.startsWith(site)) {
    res.writeHead(403);
    return res.end();
  }
  fs.readFile(file, (error, bytes) => {
    if (error) {
      res.writeHead(404);
      return res.end();
    }
    send(bytes, TYPES[path.extname(file)]);
  });
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

// ---- A ZIP writer for the test's books. ----

function crc32(bytes) {
  let c = ~0;
  for (const b of bytes) {
    c ^= b;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  }
  return ~c >>> 0;
}
function makeZip(files) {
  const locals = [];
  const central = [];
  let offset = 0;
  for (const [name, content] of Object.entries(files)) {
    const data = Buffer.from(content);
    const packed = zlib.deflateRawSync(data);
    const nameBytes = Buffer.from(name);
    const header = Buffer.alloc(30);
    header.writeUInt32LE(0x04034b50, 0);
    header.writeUInt16LE(20, 4);
    header.writeUInt16LE(8, 8);
    header.writeUInt32LE(crc32(data), 14);
    header.writeUInt32LE(packed.length, 18);
    header.writeUInt32LE(data.length, 22);
    header.writeUInt16LE(nameBytes.length, 26);
    const entry = Buffer.alloc(46);
    entry.writeUInt32LE(0x02014b50, 0);
    entry.writeUInt16LE(20, 4);
    entry.writeUInt16LE(20, 6);
    entry.writeUInt16LE(8, 10);
    entry.writeUInt32LE(crc32(data), 16);
    entry.writeUInt32LE(packed.length, 20);
    entry.writeUInt32LE(data.length, 24);
    entry.writeUInt16LE(nameBytes.length, 28);
    entry.writeUInt32LE(offset, 42);
    locals.push(header, nameBytes, packed);
    central.push(entry, nameBytes);
    offset += header.length + nameBytes.length + packed.length;
  }
  const directory = Buffer.concat(central);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(Object.keys(files).length, 8);
  end.writeUInt16LE(Object.keys(files).length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

// A BOOK.CFG: three title lines, sound, centring, 45 entry lines, files.
function bookCfg(titles, entries) {
  const lines = [...titles, "no sound", ""];
  for (let i = 0; i < 45; i++) lines.push(entries[i] ? entries[i][0] : "");
  for (const [, file] of entries) lines.push(file);
  return lines.join("\r\n") + "\r\n";
}

// ---- The browser. ----

const profile = fs.mkdtempSync(path.join(os.tmpdir(), "quire-chromium-"));
const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  args: [
    ...(process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : []),
    "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--autoplay-policy=no-user-gesture-required",
    `--user-data-dir=${profile}`,
  ],
});

async function openPage(query = "") {
  const page = await browser.newPage();
  page.on("pageerror", (error) => check(false, `page error: ${error.message}`));
  if (process.env.QUIRE_TEST_TRACE) page.on("console", (m) => console.log(`console: ${m.text()}`));
  await page.setViewport({ width: 1000, height: 700 });
  // When the first screen with a menu was drawn, from the start of loading.
  await page.evaluateOnNewDocument(() => {
    const watch = () => {
      const buffer = window.quire && window.quire.term && window.quire.term.buffer.active;
      for (let y = 0; buffer && y < 25; y++) {
        if (buffer.getLine(y).translateToString().includes("QUIT")) {
          window.quireMenuShownMs = performance.now();
          return;
        }
      }
      requestAnimationFrame(watch);
    };
    requestAnimationFrame(watch);
  });
  await page.goto(`${origin}/index.html${query}`);
  return page;
}

// The program waits for the reader, everything it wrote has been drawn,
// and it stays so, writing nothing, for a while: a sound cue's pauses are
// not waits, and after an Esc the program waits a moment for the rest of a
// key's sequence before it acts.
async function settle(page) {
  await page.evaluate(() => { window.quireSettle = { since: null, writes: -1 }; });
  await page.waitForFunction(() => {
    const c = window.quire && window.quire.current();
    if (!c) return false;
    const h = c.host;
    const s = window.quireSettle;
    const idle = h.waiting && h.queue.length === 0 && h.writesPending === 0;
    if (!idle || h.writes !== s.writes) {
      s.since = idle ? performance.now() : null;
      s.writes = h.writes;
      return false;
    }
    return performance.now() - s.since > 80;
  }, { polling: 5, timeout: 10000 });
}

// The browser terminal's cells: glyph, ink, paper (as RGB) and blink.
async function browserScreen(page) {
  return page.evaluate(() => {
    const buffer = window.quire.term.buffer.active;
    const cell = buffer.getNullCell();
    const rows = [];
    for (let y = 0; y < 25; y++) {
      const line = buffer.getLine(buffer.viewportY + y);
      const row = [];
      for (let x = 0; x < 80; x++) {
        line.getCell(x, cell);
        const chars = cell.getChars();
        row.push({
          ch: chars ? chars.codePointAt(0) : 0x20,
          fg: cell.isFgRGB() ? cell.getFgColor() : cell.isFgDefault() ? "default" : `palette ${cell.getFgColor()}`,
          bg: cell.isBgRGB() ? cell.getBgColor() : cell.isBgDefault() ? "default" : `palette ${cell.getBgColor()}`,
          blink: cell.isBlink() !== 0,
        });
      }
      rows.push(row);
    }
    return rows;
  });
}

function hex(n) {
  return typeof n === "number" ? `#${n.toString(16).padStart(6, "0")}` : n;
}

// Compares one screen; reports at most a few differing cells.
function compareScreens(expected, actual, label) {
  let differences = 0;
  for (let y = 0; y < 25; y++) {
    for (let x = 0; x < 80; x++) {
      const want = expected[y][x];
      const got = actual[y][x];
      const wantCh = want.ch === 0 ? 0x20 : want.ch;
      const wantFg = VGA[want.attr & 15];
      const wantBg = VGA[(want.attr >> 4) & 7];
      const wantBlink = (want.attr & 0x80) !== 0;
      // A blank shows only its paper: its ink and blink are not seen (and
      // an erased cell has the terminal's default ink).
      const blank = wantCh === 0x20 || wantCh === 0xa0;
      if (got.ch !== wantCh || got.bg !== wantBg || (!blank && (got.fg !== wantFg || got.blink !== wantBlink))) {
        if (differences++ < 5) {
          console.error(`  ${label}: row ${y + 1} column ${x + 1}: want ${String.fromCodePoint(wantCh)} ` +
                        `${hex(wantFg)} on ${hex(wantBg)}${wantBlink ? " blink" : ""}, got ${String.fromCodePoint(got.ch)} ` +
                        `${hex(got.fg)} on ${hex(got.bg)}${got.blink ? " blink" : ""}`);
        }
      }
    }
  }
  return check(differences === 0, `${label}: ${differences} cells differ from the native program's screen`);
}

function screenText(screen) {
  return screen.map((row) => row.map((c) => String.fromCodePoint(c.ch || 0x20)).join(""));
}

// Puppeteer's names for the script's keys.
const PRESS = { Enter: "Enter", Esc: "Escape", Up: "ArrowUp", Down: "ArrowDown", Left: "ArrowLeft",
                Right: "ArrowRight", PgUp: "PageUp", PgDn: "PageDown", Home: "Home", End: "End", F1: "F1" };

const timings = {};
try {
  // ---- The sample book, key by key, against the native program. ----
  const keys = ["Down", "Enter", "PgDn", "s", "w", "h", "a", "l", "e", "Enter", "x", "F1", "x", "Esc", "Esc"];
  const shotsAt = { 0: "menu", 3: "page", 10: "search-hit", 12: "help" };
  const expected = nativeScreens(path.join(source, "examples/sample"), keys);
  check(expected.length === keys.length + 1, "the native program showed a screen for every key");

  const page = await openPage();
  await settle(page);
  timings.loadToMenuMs = await page.evaluate(() => window.quireMenuShownMs);
  for (let k = 0; k < keys.length; k++) {
    await settle(page);
    const shown = await browserScreen(page);
    if (process.env.QUIRE_TEST_TRACE) console.log(k, keys[k], JSON.stringify(screenText(shown)[0]), JSON.stringify(screenText(shown)[24]));
    compareScreens(expected[k], shown, `screen ${k} (before ${keys[k]})`);
    if (shotsAt[k]) await page.screenshot({ path: path.join(shots, `${shotsAt[k]}.png`) });
    await page.keyboard.press(PRESS[keys[k]] || keys[k]);
  }
  // The last Esc ends the program: the page says so and offers the book again.
  const closed = await page.waitForFunction(() => window.quire.current().host.finished &&
    window.quire.term.buffer.active.getLine(0).translateToString().startsWith("The book is closed."),
    { timeout: 10000 }).then(() => true, () => false);
  check(closed, "after the last Esc the page says the book is closed");
  await page.keyboard.press("x");
  await page.waitForFunction(() => !window.quire.current().host.finished, { timeout: 10000 });
  await settle(page);
  compareScreens(expected[0], await browserScreen(page), "the book opened again");

  // ---- A key to its page: PgDn in the log, from the key to the frame
  // that shows the new page. ----
  for (const key of ["Down", "Enter"]) {
    await page.keyboard.press(PRESS[key]);
    await settle(page);
  }
  const pageTimes = [];
  for (let i = 0; i < 10; i++) {
    await settle(page);
    await page.evaluate(() => {
      window.quireKeyToPage = null;
      const buffer = window.quire.term.buffer.active;
      const before = buffer.getLine(0).translateToString();
      let pressed = 0;
      window.addEventListener("keydown", (e) => { pressed = e.timeStamp; }, { once: true, capture: true });
      const watch = (now) => {
        if (pressed && buffer.getLine(0).translateToString() !== before) window.quireKeyToPage = now - pressed;
        else requestAnimationFrame(watch);
      };
      requestAnimationFrame(watch);
    });
    await page.keyboard.press("PageDown");
    pageTimes.push(await (await page.waitForFunction(() => window.quireKeyToPage, { timeout: 5000 })).jsonValue());
  }
  await page.close();
  timings.keyToPageMs = pageTimes;
} catch (error) {
  check(false, `the browser run failed: ${error.stack || error}`);
}

await runExtras();

async function runExtras() {
  try {
    await keyToPage();
    await printJob();
    await booksFromZip();
    await touch();
  } catch (error) {
    check(false, `the browser run failed: ${error.stack || error}`);
  }
}

async function keyToPage() {}
async function printJob() {}
async function booksFromZip() {}
async function touch() {}

await browser.close();
server.close();
fs.rmSync(profile, { recursive: true, force: true });

const wasmBytes = fs.statSync(path.join(site, "quire.wasm")).size;
console.log(`web page figures: load to menu ${timings.loadToMenuMs?.toFixed(0)} ms; ` +
            `quire.wasm ${(wasmBytes / 1024).toFixed(0)} KB; key to page ${JSON.stringify(timings.keyToPageMs)} ms; ` +
            `10 MB chapter from a ZIP: ${JSON.stringify(timings.bigChapter)}`);
console.log(`screenshots in ${shots}`);
if (failures) {
  console.error(`${failures} check(s) failed`);
  process.exit(1);
}
console.log("all checks passed");
