// What the browser end-to-end test and the web page's benchmark share: the
// site built and served on a local port, headless chromium, the browser
// terminal's cells read back, the native program's screens for a script of
// keys, and small books packed as ZIP files.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import zlib from "node:zlib";

export function parseArgs(argv, required) {
  const args = {};
  for (let i = 0; i < argv.length; i++) {
    if (argv[i].startsWith("--")) args[argv[i].slice(2)] = argv[i + 1];
  }
  for (const need of required) {
    if (!args[need]) fatal(`--${need} is required`);
  }
  return args;
}

export function fatal(what) {
  console.error(`FAIL: ${what}`);
  process.exit(1);
}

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

// Builds the site into OUT/site with tools/build-web.sh (which fails when
// emscripten, node or npm is missing) and finds chromium; either missing is
// a failure, never a skip.
export function prepare(source, out) {
  const chromium = onPath("chromium") || onPath("chromium-browser");
  if (!chromium) fatal("chromium is not on PATH (tools/install-deps.sh installs it)");
  const built = spawnSync(path.join(source, "tools/build-web.sh"), [out], { stdio: "inherit" });
  if (built.status !== 0) fatal("tools/build-web.sh failed");
  const require = createRequire(path.join(source, "web/package.json"));
  return { chromium, site: path.join(out, "site"), puppeteer: require("puppeteer-core") };
}

// ---- A small static server for the site and a test's own files. ----

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".wasm": "application/wasm",
                ".zip": "application/zip", ".txt": "text/plain", ".png": "image/png",
                ".webmanifest": "application/manifest+json" };

// types: content types by file ending, over the usual ones.
export async function serve(site, types = {}) {
  const extraFiles = new Map();  // URL path -> bytes
  const typeOf = (name) => ({ ...TYPES, ...types })[path.extname(name)];
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, "http://localhost").pathname);
    const send = (bytes, type) => {
      res.writeHead(200, { "content-type": type || "application/octet-stream", "cache-control": "no-store" });
      res.end(bytes);
    };
    if (extraFiles.has(name)) return send(extraFiles.get(name), typeOf(name));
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
      send(bytes, typeOf(file));
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  // stop: the site out of reach at once, open connections too, as when a
  // reader goes offline.
  return { origin: `http://127.0.0.1:${server.address().port}`, extraFiles, close: () => server.close(),
           stop: () => { server.close(); server.closeAllConnections(); } };
}

// ---- The browser. ----

export async function launchBrowser(puppeteer, chromium) {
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
  return {
    browser,
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A page of the site; window.quireMenuShownMs is set at the first frame
// whose screen shows a menu (its QUIT entry), from the start of loading.
// Whatever the page's Content-Security-Policy refuses is told to
// onViolation (by default an error), from the first thing the page loads.
export async function openPage(browser, url, { onError, onViolation = null,
                                               viewport = { width: 1000, height: 700 } } = {}) {
  const page = await browser.newPage();
  if (onError) page.on("pageerror", (error) => onError(`page error: ${error.message}`));
  const violated = onViolation || (onError && ((what) => onError(`the page's policy refused ${what}`)));
  if (violated) {
    await page.exposeFunction("quireViolation", violated);
    await page.evaluateOnNewDocument(() => {
      document.addEventListener("securitypolicyviolation", (e) =>
        window.quireViolation(`${e.effectiveDirective}: ${e.blockedURI || "inline"} (${e.sourceFile}:${e.lineNumber})`));
    });
    page.on("console", (m) => {
      if (/Content Security Policy/i.test(m.text())) violated(`console: ${m.text()}`);
    });
  }
  if (process.env.QUIRE_TEST_TRACE) page.on("console", (m) => console.log(`console: ${m.text()}`));
  await page.setViewport(viewport);
  await page.evaluateOnNewDocument(() => {
    const watch = () => {
      const buffer = window.quire && window.quire.term && window.quire.term.buffer.active;
      for (let y = 0; buffer && y < window.quire.term.rows; y++) {
        if (buffer.getLine(y).translateToString().includes("QUIT")) {
          window.quireMenuShownMs = performance.now();
          return;
        }
      }
      requestAnimationFrame(watch);
    };
    requestAnimationFrame(watch);
  });
  await page.goto(url);
  return page;
}

// The program waits for the reader, everything it wrote has been drawn,
// and it stays so, writing nothing, for a while: a sound cue's pauses are
// not waits, and after an Esc the program waits a moment for the rest of a
// key's sequence before it acts.
export async function settle(page) {
  await page.evaluate(() => { window.quireSettle = { since: null, writes: -1, host: null }; });
  await page.waitForFunction(() => {
    const c = window.quire && window.quire.term && window.quire.current();
    if (!c) return false;
    const h = c.host;
    const s = window.quireSettle;
    const idle = h.waiting && h.queue.length === 0 && h.writesPending === 0;
    if (!idle || h.writes !== s.writes || h !== s.host) {
      s.since = idle ? performance.now() : null;
      s.writes = h.writes;
      s.host = h;
      return false;
    }
    return performance.now() - s.since > 80;
  }, { polling: 5, timeout: 15000 });
}

// The browser terminal's cells, every row and column it has: what each
// shows (chars: its characters, "" for the right half of a wide one; ch:
// the first one's code point, -1 for that half), ink, paper (as RGB) and
// blink.
export async function browserScreen(page) {
  return page.evaluate(() => {
    const term = window.quire.term;
    const buffer = term.buffer.active;
    const cell = buffer.getNullCell();
    const rows = [];
    for (let y = 0; y < term.rows; y++) {
      const line = buffer.getLine(buffer.viewportY + y);
      const row = [];
      for (let x = 0; x < term.cols; x++) {
        line.getCell(x, cell);
        const chars = cell.getWidth() === 0 ? "" : cell.getChars() || " ";
        row.push({
          chars,
          ch: chars ? chars.codePointAt(0) : -1,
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

// The rows as text, a wide character once, a letter with its marks.
export function screenText(screen) {
  const shown = (c) => (c.chars === undefined ? String.fromCodePoint(c.ch || 0x20) : c.chars.replace("\0", " "));
  return screen.map((row) => row.map(shown).join(""));
}

// Puppeteer's names for the script's keys.
export const PRESS = { Enter: "Enter", Esc: "Escape", Up: "ArrowUp", Down: "ArrowDown", Left: "ArrowLeft",
                       Right: "ArrowRight", PgUp: "PageUp", PgDn: "PageDown", Home: "Home", End: "End", F1: "F1" };

// ---- The native program's screens. ----

const VGA = [
  0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
];

// Runs the screen dump tool: the screen before each key, and the last one,
// each a row of cells a row ({chars, ch, attr}, as browserScreen's). size:
// [columns, rows] of a terminal that shows every character, as the page's
// grid is for a text file; keys may hold "Resize:CxR".
export function nativeScreens(tool, bookDir, keys, env = {}, size = null) {
  const sizeArgs = size ? ["--size", `${size[0]}x${size[1]}`] : [];
  const run = spawnSync(tool, [...sizeArgs, bookDir, ...keys], { encoding: "utf8", env: { ...process.env, ...env } });
  if (run.status !== 0) fatal(`${tool} failed: ${run.stderr}`);
  const screens = [];
  for (const line of run.stdout.split("\n")) {
    if (line.startsWith("screen ")) screens.push([]);
    else if (line.startsWith("exit ") || line === "") continue;
    else screens[screens.length - 1].push(line.split(" ").map((cell) => {
      const [shown, attr] = cell.split(":");
      const chars = shown === "-" ? "" : String.fromCodePoint(...shown.split("+").map((h) => parseInt(h, 16)));
      return { chars, ch: chars ? chars.codePointAt(0) : -1, attr: parseInt(attr, 16) };
    }));
  }
  return screens;
}

function hex(n) {
  return typeof n === "number" ? `#${n.toString(16).padStart(6, "0")}` : n;
}

// The cells of the browser's screen that differ from the native screen's,
// the first few described on stderr under `label`; returns how many. A
// screen of another size differs in every cell.
export function screenDifferences(expected, actual, label) {
  const size = (screen) => `${screen[0] ? screen[0].length : 0} x ${screen.length}`;
  if (size(expected) !== size(actual) || actual.some((row) => row.length !== expected[0].length)) {
    console.error(`  ${label}: the screen is ${size(actual)}, the native program's ${size(expected)}`);
    return expected.length * (expected[0] ? expected[0].length : 0) || 1;
  }
  let differences = 0;
  for (let y = 0; y < expected.length; y++) {
    for (let x = 0; x < expected[y].length; x++) {
      const want = expected[y][x];
      const got = actual[y][x];
      const wantChars = want.chars === "\0" ? " " : want.chars;
      const wantCh = want.ch === 0 ? 0x20 : want.ch;
      const wantFg = VGA[want.attr & 15];
      const wantBg = VGA[(want.attr >> 4) & 7];
      const wantBlink = (want.attr & 0x80) !== 0;
      // A blank shows only its paper: its ink and blink are not seen (and
      // an erased cell has the terminal's default ink).
      const blank = wantCh === 0x20 || wantCh === 0xa0;
      if (got.chars !== wantChars || got.bg !== wantBg || (!blank && (got.fg !== wantFg || got.blink !== wantBlink))) {
        if (differences++ < 5) {
          console.error(`  ${label}: row ${y + 1} column ${x + 1}: want ${JSON.stringify(wantChars)} ` +
                        `${hex(wantFg)} on ${hex(wantBg)}${wantBlink ? " blink" : ""}, got ${JSON.stringify(got.chars)} ` +
                        `${hex(got.fg)} on ${hex(got.bg)}${got.blink ? " blink" : ""}`);
        }
      }
    }
  }
  return differences;
}

// ---- Books: a BOOK.CFG, and files packed as a ZIP. ----

function crc32(bytes) {
  let c = ~0;
  for (const b of bytes) {
    c ^= b;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  }
  return ~c >>> 0;
}

// files: {name: string or bytes}; every member deflated.
export function makeZip(files) {
  const locals = [];
  const central = [];
  let offset = 0;
  for (const [name, content] of Object.entries(files)) {
    const data = Buffer.from(content);
    const packed = zlib.deflateRawSync(data);
    const crc = zlib.crc32 ? zlib.crc32(data) : crc32(data);
    const nameBytes = Buffer.from(name);
    // What the local header and the directory entry both say, from `at`:
    // deflated, the CRC-32, both sizes and the name's length.
    const describe = (buffer, at) => {
      buffer.writeUInt16LE(8, at - 6);
      buffer.writeUInt32LE(crc, at);
      buffer.writeUInt32LE(packed.length, at + 4);
      buffer.writeUInt32LE(data.length, at + 8);
      buffer.writeUInt16LE(nameBytes.length, at + 12);
    };
    const header = Buffer.alloc(30);
    header.writeUInt32LE(0x04034b50, 0);
    header.writeUInt16LE(20, 4);
    describe(header, 14);
    const entry = Buffer.alloc(46);
    entry.writeUInt32LE(0x02014b50, 0);
    entry.writeUInt16LE(20, 4);
    entry.writeUInt16LE(20, 6);
    describe(entry, 16);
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
export function bookCfg(titles, entries, sound = "no sound") {
  const lines = [...titles, sound, ""];
  for (let i = 0; i < 45; i++) lines.push(entries[i] ? entries[i][0] : "");
  for (const [, file] of entries) lines.push(file);
  return lines.join("\r\n") + "\r\n";
}

// Writes files ({relative path: content}) under a new temporary directory.
export function writeTree(files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "quire-book-"));
  for (const [name, content] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
    fs.writeFileSync(path.join(dir, name), content);
  }
  return dir;
}
