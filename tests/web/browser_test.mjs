// The web page end to end in headless chromium.
//
// Builds the site (tools/build-web.sh, cached in the build folder), serves
// it on a free local port, reads the sample book with the keys of the
// terminal end-to-end test and compares every screen, cell by cell (glyph,
// ink, paper, blink), with the native program's screen for the same keys
// (quire_screen_dump). Then the other ways in and out, each compared with
// the native program too: a print job offered as a download, books opened
// by ?book=URL, the ZIP and folder pickers and drag and drop, a program
// entry's failure box, the mouse, a touch screen's taps, swipes and row
// of keys, and pastes; then a phone (phone_test.mjs), the site around the
// reading (site_test.mjs), a text in several scripts on the grid fitted
// to the page (scripts_test.mjs), an EPUB book (epub_test.mjs), a shelf
// of books (shelf_test.mjs), a key's page with the sound on
// (sound_frame_test.mjs) and Lighthouse's accessibility score
// (lighthouse_test.mjs; its performance score is bench/web_bench.mjs's).
// Screenshots of the menu, a page, the help screen and a search hit go to
// OUT/screenshots.
//
//   node browser_test.mjs --source DIR --out DIR --screens PATH
import fs from "node:fs";
import path from "node:path";

import {
  PRESS, bookCfg, browserScreen, launchBrowser, makeZip, nativeScreens, openPage, parseArgs, prepare,
  screenDifferences, screenText, serve, settle, writeTree,
} from "./harness.mjs";
import { epubTests } from "./epub_test.mjs";
import { lighthouseTests } from "./lighthouse_test.mjs";
import { phoneTests } from "./phone_test.mjs";
import { scriptsTests } from "./scripts_test.mjs";
import { shelfTests } from "./shelf_test.mjs";
import { siteTests } from "./site_test.mjs";
import { soundFrameTests } from "./sound_frame_test.mjs";

const args = parseArgs(process.argv.slice(2), ["source", "out", "screens"]);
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
function sameScreen(expected, actual, label) {
  const differences = screenDifferences(expected, actual, label);
  return check(differences === 0, `${label}: ${differences} cells differ from the native program's screen`);
}

const { chromium, site, puppeteer } = prepare(source, out);
const server = await serve(site);
const { browser, close } = await launchBrowser(puppeteer, chromium);
const open = (query = "", options = {}) =>
  openPage(browser, `${server.origin}/index.html${query}`, { onError: (what) => check(false, what), ...options });

// Presses the keys one by one, each once the program waits, and compares
// the screen before each key and after the last with the native program's
// for the same keys on the same book.
async function compareSession(page, bookDir, keys, label, { press = null, shotsAt = {}, env = {} } = {}) {
  const expected = nativeScreens(args.screens, bookDir, keys, env);
  check(expected.length === keys.length + 1, `${label}: the native program showed a screen for every key`);
  for (let k = 0; k <= keys.length; k++) {
    await settle(page).catch((error) => {
      throw new Error(`${label}: the program did not settle before screen ${k}: ${error.message}`);
    });
    const shown = await browserScreen(page);
    sameScreen(expected[k], shown, `${label}: screen ${k}${k < keys.length ? ` (before ${keys[k]})` : " (the last)"}`);
    if (shotsAt[k]) await page.screenshot({ path: path.join(shots, `${shotsAt[k]}.png`) });
    if (k < keys.length) await (press ? press(keys[k], k) : page.keyboard.press(PRESS[keys[k]] || keys[k]));
  }
}

// Clicks a download link and reads the file the browser saved from it:
// what the link holds is the reader's, and the page's policy lets no
// script fetch it. Null when nothing arrives.
async function download(page, selector, name) {
  const folder = fs.mkdtempSync(path.join(out, "download-"));
  const cdp = await page.createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder });
  await page.click(selector);
  const file = path.join(folder, name);
  for (let waited = 0; waited < 10000 && !fs.existsSync(file); waited += 50) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  const bytes = fs.existsSync(file) ? fs.readFileSync(file) : null;
  fs.rmSync(folder, { recursive: true, force: true });
  return bytes;
}

async function statusText(page) {
  return page.$eval("#status", (e) => e.textContent);
}

// ---- A small book of our own: a chapter, a program entry (its program
// is in the ZIP, but nothing runs in a browser) and a chapter of code page
// 437 text. ----
const chapter = Array.from({ length: 60 }, (_, i) => `Line ${i + 1} of the test chapter.`).join("\r\n") + "\r\n";
const book = {
  "BOOK.CFG": bookCfg(["A Test Book", "for the web page", "in a ZIP"],
                      [["First chapter", "FIRST.TXT"], ["A game", "GAME.EXE"], ["Signs", "SIGNS.TXT"]]),
  "FIRST.TXT": chapter,
  "SIGNS.TXT": Buffer.from([...Buffer.from("Frames \xc9\xcd\xbb and shades \xb0\xb1\xb2\xdb; caf\x82.\r\n", "latin1")]),
};
const nativeBook = writeTree(book);  // without the program, which would run natively
const zipped = makeZip({ ...Object.fromEntries(Object.entries(book).map(([n, c]) => [`test-book/${n}`, c])),
                         "test-book/GAME.EXE": Buffer.from("MZ\x90\x00") });
const zipPath = path.join(out, "test-book.zip");
fs.writeFileSync(zipPath, zipped);
server.extraFiles.set("/books/test-book.zip", zipped);
const bookKeys = ["Enter", "PgDn", "Esc", "Down", "Enter", "x", "Down", "Enter", "Esc"];

try {
  // ---- The sample book, key by key, against the native program. ----
  const sample = path.join(source, "examples/sample");
  const keys = ["Down", "Enter", "PgDn", "s", "w", "h", "a", "l", "e", "Enter", "x", "F1", "x", "Esc"];
  const page = await open();
  await compareSession(page, sample, keys, "sample book",
                       { shotsAt: { 0: "menu", 3: "page", 10: "search-hit", 12: "help" } });

  // ---- The page's Content-Security-Policy, as a meta tag: scripts,
  // styles, the program and books from the page's own site only, no
  // inline script. Every page of this test fails on anything the policy
  // refuses (openPage), so the reading above and everything below works
  // under it; here, the policy is as it should be, the browser terminal's
  // styles still apply, and an inline script is refused. ----
  const policy = await page.$eval('meta[http-equiv="Content-Security-Policy"]', (m) => m.content).catch(() => null);
  if (check(policy, "the page carries its Content-Security-Policy in a meta tag")) {
    const directives = Object.fromEntries(policy.split(";").map((d) => d.trim().split(/\s+/)).filter((d) => d[0])
      .map(([name, ...values]) => [name, values.join(" ")]));
    for (const [name, want] of [["default-src", "'self'"], ["script-src", "'self' 'wasm-unsafe-eval'"],
                                ["style-src", "'self'"], ["connect-src", "'self'"], ["object-src", "'none'"]]) {
      check(directives[name] === want, `the policy's ${name} is ${want} (it is ${directives[name]})`);
    }
  }
  check(await page.$$eval("script:not([src])", (scripts) => scripts.length) === 0, "the page holds no inline script");
  const styled = await page.evaluate(() => {
    const spans = [...document.querySelectorAll("#terminal .xterm-rows span")];
    return { display: spans.length ? getComputedStyle(spans[0]).display : null,
             coloured: spans.some((span) => span.style.color || span.style.backgroundColor),
             ink: getComputedStyle(document.querySelector("#terminal .xterm-rows")).color };
  });
  check(styled.display === "inline-block" && styled.coloured && styled.ink === "rgb(170, 170, 170)",
        `the terminal's cell sizes, theme and cell colours apply under the policy: ${JSON.stringify(styled)}`);
  const refused = [];
  const probe = await open("", { onViolation: (what) => refused.push(what) });
  await settle(probe);
  const inlineRan = await probe.evaluate(() => new Promise((resolve) => {
    const script = document.createElement("script");
    script.textContent = "window.quireInlineRan = true;";
    document.head.append(script);
    setTimeout(() => resolve(window.quireInlineRan === true), 200);
  }));
  check(!inlineRan && refused.length > 0 && refused.every((what) => what.includes("script-src")),
        `an inline script put into the page is refused and reported (ran: ${inlineRan}; reports: ${refused.join("; ")})`);
  await probe.close();

  // The last Esc ends the program: the page says so and offers the book again.
  await page.keyboard.press("Escape");
  const closed = await page.waitForFunction(() => window.quire.current().host.finished &&
    window.quire.term.buffer.active.getLine(0).translateToString().startsWith("The book is closed."),
    { timeout: 10000 }).then(() => true, () => false);
  check(closed, "after the last Esc the page says the book is closed");
  await page.keyboard.press("x");
  await page.waitForFunction(() => !window.quire.current().host.finished, { timeout: 10000 });
  await compareSession(page, sample, [], "the sample book opened again");

  // ---- From a server that does not call the program application/wasm. ----
  const plainServer = await serve(site, { ".wasm": "application/octet-stream" });
  const plain = await openPage(browser, `${plainServer.origin}/index.html`, { onError: (what) => check(false, what) });
  await compareSession(plain, sample, [], "served as application/octet-stream");
  await plain.close();
  plainServer.close();

  // ---- Printing: the job is offered as a file, holding exactly the bytes
  // the native program sends to its printer. ----
  const printed = path.join(out, "native-print.txt");
  fs.rmSync(printed, { force: true });
  const printKeys = ["Down", "Enter", "p", "y"];
  await compareSession(page, sample, printKeys, "printing", { env: { QUIRE_PRINTER: printed } });
  const offered = await page.$eval("#status a", (a) => ({ name: a.download, href: a.href })).catch(() => null);
  if (check(offered, "after printing the page offers the print job as a file")) {
    check(/^quire-print-\d+\.txt$/.test(offered.name), `the print job's file name: ${offered.name}`);
    const bytes = await download(page, "#status a", offered.name);
    check(bytes && bytes.equals(fs.readFileSync(printed)), `the print job holds the native program's ` +
          `${fs.statSync(printed).size} bytes (it holds ${bytes ? bytes.length : "nothing"})`);
  }
  await page.close();

  // ---- Sound: silent until the reader's first key (no audio is started
  // before it), then the key's click on the menu is heard: 10 ms of a
  // 200 Hz square wave. Every sample the program renders is recorded, by
  // whoever asks for it: the page's audio, or the test pulling a second. ----
  const hearing = await open();
  await settle(hearing);
  const silentBefore = await hearing.evaluate(() => window.quire.current().module._quire_audio_render(1024) === 0);
  check(silentBefore, "before the reader's first key the program renders no sound");
  await hearing.keyboard.press("x");  // a key the menu ignores
  await settle(hearing);
  await hearing.evaluate(() => {
    const m = window.quire.current().module;
    // The first key's own click, heard (rendered) before the recording.
    for (let i = 0; i < 50; i++) m._quire_audio_render(1024);
    const render = m._quire_audio_render;
    window.quireHeard = { rate: 0, samples: [] };
    m._quire_audio_render = (count) => {
      const at = render(count);
      if (at) window.quireHeard.samples.push(...m.HEAPF32.subarray(at >> 2, (at >> 2) + count));
      return at;
    };
    window.quireHeard.rate = new (window.AudioContext || window.webkitAudioContext)().sampleRate;
  });
  await hearing.keyboard.press("ArrowDown");
  await settle(hearing);
  const heard = await hearing.evaluate(() => {
    const m = window.quire.current().module;
    const h = window.quireHeard;
    while (h.samples.length < h.rate) m._quire_audio_render(1024);
    const sounding = h.samples.map((v, i) => (v !== 0 ? i : -1)).filter((i) => i >= 0);
    if (!sounding.length) return null;
    const first = sounding[0];
    const last = sounding[sounding.length - 1];
    let flips = 0;
    for (let i = first + 1; i <= last; i++) if (Math.sign(h.samples[i]) !== Math.sign(h.samples[i - 1])) flips++;
    return { ms: ((last - first + 1) * 1000) / h.rate, hz: ((flips + 1) / 2) / ((last - first + 1) / h.rate),
             level: Math.min(...sounding.map((i) => Math.abs(h.samples[i]))), gapless: sounding.length === last - first + 1 };
  });
  if (check(heard, "after the first key the menu's click is heard")) {
    check(heard.gapless && Math.abs(heard.ms - 10) <= 0.5 && Math.abs(heard.hz - 200) <= 10 && heard.level > 0.5,
          `the click is one run of 10 ms of a 200 Hz square wave at one level: ${JSON.stringify(heard)}`);
  }
  await hearing.close();

  // ---- The mouse, through the browser terminal's mouse reports: moved two
  // rows down it moves the bar one entry, as Down does; a click is Enter. ----
  const mousing = await open();
  await settle(mousing);
  const screenBox = await (await mousing.$("#terminal .xterm-screen")).boundingBox();
  const rowHeight = screenBox.height / 25;
  await compareSession(mousing, sample, ["Down", "Enter"], "the mouse", {
    press: async (key) => {
      const x = screenBox.x + screenBox.width / 2;
      const y = screenBox.y + screenBox.height / 2;
      if (key === "Enter") return mousing.mouse.click(x, y + 2 * rowHeight);
      await mousing.mouse.move(x, y);
      await settle(mousing);
      await mousing.mouse.move(x, y + 2 * rowHeight, { steps: 4 });
    },
  });
  await mousing.close();

  // ---- A book by its address on this site: its menu, a chapter, the
  // program entry's failure box, code page 437 glyphs. ----
  const linked = await open("?book=books/test-book.zip");
  await compareSession(linked, nativeBook, bookKeys, "?book=books/test-book.zip");
  await linked.close();

  // An address elsewhere, or one the site does not have: the sample book,
  // and the reader is told why.
  server.extraFiles.set("/books/no-book.zip", makeZip({ "README.TXT": "No book here.\r\n" }));
  server.extraFiles.set("/books/damaged.zip", zipped.subarray(0, zipped.length - 30));
  for (const [query, says] of [["?book=http://localhost:9/elsewhere.zip", "only from this site"],
                               ["?book=books/missing.zip", "missing.zip cannot be fetched: the site answered 404"],
                               ["?book=books/no-book.zip", "no-book.zip holds no BOOK.CFG: it is not a book. The sample book is shown."],
                               ["?book=books/damaged.zip", "damaged.zip: This file is not a ZIP archive. The sample book is shown."]]) {
    const other = await open(query);
    await compareSession(other, sample, [], query);
    check((await statusText(other)).includes(says), `${query}: the page says "${says}" (it says "${await statusText(other)}")`);
    await other.close();
  }

  // ---- The file pickers: a ZIP, a folder, and a file that is no ZIP. ----
  const picking = await open();
  await settle(picking);
  for (const [button, files, label] of [["#open-zip", [zipPath], "the ZIP picker"],
                                        ["#open-folder", [nativeBook], "the folder picker"]]) {
    const [chooser] = await Promise.all([picking.waitForFileChooser(), picking.click(button)]);
    await chooser.accept(files);
    await picking.waitForFunction(() => window.quire.term.buffer.active.getLine(2).translateToString().includes("A Test Book"),
                                  { timeout: 10000 });
    await compareSession(picking, nativeBook, ["Enter", "Esc"], label);
  }
  const notZip = path.join(out, "not-a-book.zip");
  fs.writeFileSync(notZip, "plain text, not an archive");
  const [chooser] = await Promise.all([picking.waitForFileChooser(), picking.click("#open-zip")]);
  await chooser.accept([notZip]);
  await picking.waitForFunction(() => document.getElementById("status").textContent.includes("not a ZIP archive"),
                                { timeout: 10000 }).catch(() => {});
  check((await statusText(picking)).includes("not-a-book.zip: This file is not a ZIP archive."),
        `a file that is no ZIP is refused with a reason (the page says "${await statusText(picking)}")`);
  await compareSession(picking, nativeBook, [], "the book read before stays after a refused file");
  await picking.close();

  // ---- Drag and drop: a ZIP file, and a folder. ----
  const dropping = await open();
  await settle(dropping);
  const cdp = await dropping.createCDPSession();
  for (const [files, label] of [[[zipPath], "a dropped ZIP"], [[nativeBook], "a dropped folder"]]) {
    await dropping.evaluate(() => window.quire.term.reset());
    for (const type of ["dragEnter", "dragOver", "drop"]) {
      await cdp.send("Input.dispatchDragEvent", { type, x: 500, y: 300, data: { items: [], files, dragOperationsMask: 1 } });
    }
    await dropping.waitForFunction(() => window.quire.term.buffer.active.getLine(2).translateToString().includes("A Test Book"),
                                   { timeout: 10000 }).catch(() => {});
    await compareSession(dropping, nativeBook, ["Down", "Enter"], label);
  }
  await dropping.close();

  // ---- A touch screen: the row of keys, swipes and a tap. ----
  const phone = await open("", { viewport: { width: 412, height: 915, isMobile: true, hasTouch: true, deviceScaleFactor: 1 } });
  await settle(phone);
  const fits = await phone.evaluate(() => {
    const box = window.quire.term.element.querySelector(".xterm-screen").getBoundingClientRect();
    const keys = document.getElementById("keys").getBoundingClientRect();
    return { box: [box.left, box.top, box.right, box.bottom], keys: [keys.top, keys.height], width: innerWidth };
  });
  check(fits.box[0] >= 0 && fits.box[2] <= fits.width && fits.keys[1] > 0 && fits.keys[0] >= fits.box[3],
        `on a phone the 80 x 25 screen fits the width and the row of keys lies under it: ${JSON.stringify(fits)}`);
  await phone.screenshot({ path: path.join(shots, "phone.png") });
  const tapKey = async (name) => {
    const handle = await phone.$(`#keys button[data-key="${name}"]`);
    const b = await handle.boundingBox();
    await phone.touchscreen.tap(b.x + b.width / 2, b.y + b.height / 2);
  };
  const swipe = async (dy) => {
    await phone.touchscreen.touchStart(200, 300);
    for (let step = 1; step <= 4; step++) await phone.touchscreen.touchMove(200, 300 + (dy * step) / 4);
    await phone.touchscreen.touchEnd();
  };
  // A tap on the bar's entry, where the program rests its hidden cursor.
  const tapScreen = async () => {
    const b = await (await phone.$("#terminal .xterm-screen")).boundingBox();
    const at = await phone.evaluate(() => [window.quire.term.buffer.active.cursorX, window.quire.term.buffer.active.cursorY]);
    await phone.touchscreen.tap(b.x + ((at[0] + 0.5) * b.width) / 80, b.y + ((at[1] + 0.5) * b.height) / 25);
  };
  // Every key of the row, swipes for PgDn and PgUp, and a tap on the
  // bar's entry, which opens it as Enter does.
  const touchSteps = [["Down", "key"], ["Enter", "key"], ["PgDn", "swipe"], ["PgDn", "key"], ["PgUp", "swipe"],
                      ["PgUp", "key"], ["End", "key"], ["Home", "key"], ["Down", "key"], ["Up", "key"],
                      ["Right", "key"], ["Left", "key"], ["p", "key"], ["Esc", "key"], ["F1", "key"], ["Esc", "key"],
                      ["Esc", "key"], ["Enter", "tap"], ["s", "key"]];
  await compareSession(phone, sample, touchSteps.map(([key]) => key), "touch", {
    press: async (key, k) => {
      const how = touchSteps[k][1];
      if (how === "tap") return tapScreen();
      if (how === "swipe") return swipe(key === "PgDn" ? -120 : 120);  // the page follows the finger
      return tapKey(key.toLowerCase());
    },
  });
  await phone.close();

  // ---- Pastes are one event, never keys: in the viewer a paste does
  // nothing (its digits start no scroll), in the search box its text is
  // the answer, as if typed. ----
  const pasting = await open();
  const pasteKeys = ["Down", "Enter", "PgDn"];
  await compareSession(pasting, sample, pasteKeys, "before the pastes");
  await pasting.evaluate(() => window.quire.term.paste("9999"));
  await settle(pasting);
  sameScreen(nativeScreens(args.screens, sample, pasteKeys).at(-1), await browserScreen(pasting),
             "a paste of digits in the viewer");
  await pasting.keyboard.press("s");
  await settle(pasting);
  await pasting.evaluate(() => window.quire.term.paste("whale"));
  await settle(pasting);
  await pasting.keyboard.press("Enter");
  await settle(pasting);
  sameScreen(nativeScreens(args.screens, sample, [...pasteKeys, "s", "w", "h", "a", "l", "e", "Enter"]).at(-1),
             await browserScreen(pasting), "a search for a pasted word");
  await pasting.close();

  // ---- A phone, 390 x 844 with touch. ----
  await phoneTests({ open, check, sameScreen, screens: args.screens, sample, source, out, shots });

  // ---- The site: text files, keeping, installing and offline, the
  // fitted grid, precompressed files. ----
  await siteTests({ browser, server, check, sameScreen, screens: args.screens, sample, nativeBook, zipPath, site, out, shots });

  // ---- A text in every script on the fitted grid, on a phone and a
  // desktop, turned and resized. ----
  await scriptsTests({ browser, server, check, sameScreen, screens: args.screens, shots });

  // ---- An EPUB book, read through the browser's own parser. ----
  await epubTests({ open, server, check, sameScreen, screens: args.screens, out });

  // ---- A shelf: a folder of books, the program's own shelf menu. ----
  await shelfTests({ browser, server, open, check, sameScreen, screens: args.screens });

  // ---- Speed where it loads: with the sound on, a key's page in the frame
  // after its click; Lighthouse's mobile scores. ----
  await soundFrameTests({ open, check });
  await lighthouseTests({ browser, check, site, source, out });
} catch (error) {
  check(false, `the browser run failed: ${error.stack || error}`);
}

await close();
server.close();
fs.rmSync(nativeBook, { recursive: true, force: true });
console.log(`screenshots in ${shots}`);
if (failures) {
  console.error(`${failures} check(s) failed`);
  process.exit(1);
}
console.log("all checks passed");
