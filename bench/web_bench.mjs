// The web page's figures in headless chromium: page load to the menu, the
// size of the program, a key to its page, and a 10 MB chapter opened from a
// ZIP. Builds the site first (tools/build-web.sh) and serves it on a local
// port. A benchmark, not a test: it prints figures and fails only when the
// page cannot be driven at all.
//
//   node bench/web_bench.mjs [--source DIR] [--out DIR] [--runs N] [--keys N]
//
// --out defaults to build-web (the site is OUT/site), --runs to 10 page
// loads, --keys to 20 PgDn presses for each sound setting.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { fileURLToPath } from "node:url";

import { bookCfg, launchBrowser, makeZip, openPage, parseArgs, prepare, serve, settle } from "../tests/web/harness.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const args = { source: path.join(here, ".."), ...parseArgs(process.argv.slice(2), []) };
const source = path.resolve(args.source);
const out = path.resolve(args.out || path.join(source, "build-web"));
const runs = Number(args.runs || 10);
const keyPresses = Number(args.keys || 20);

const { chromium, site, puppeteer } = prepare(source, out);
const server = await serve(site);
const { browser, close } = await launchBrowser(puppeteer, chromium);

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  return { median, min: sorted[0], max: sorted[sorted.length - 1], text: `median ${median.toFixed(1)} ms ` +
           `(min ${sorted[0].toFixed(1)}, max ${sorted[sorted.length - 1].toFixed(1)}, ${values.length} runs)` };
}

// Waits for the first frame, after `since` (a performance.now() time in the
// page or an event's timeStamp), whose screen row `row` satisfies the test;
// the figure runs to that frame's animation callback, just before it is
// painted.
async function frameWhere(page, sinceExpression, row, includes, excludes = null) {
  return page.evaluate((sinceExpression, row, includes, excludes) => new Promise((resolve) => {
    const watch = () => {
      const now = performance.now();
      const since = window[sinceExpression];
      const text = window.quire.term.buffer.active.getLine(row).translateToString();
      if (since && (includes === null || text.includes(includes)) && (excludes === null || text !== excludes)) {
        resolve(now - since);
      } else {
        requestAnimationFrame(watch);
      }
    };
    requestAnimationFrame(watch);
  }), sinceExpression, row, includes, excludes);
}

// ---- Page load to the menu: a fresh browser context each time, so that
// nothing comes from the cache. ----
const loads = [];
for (let i = 0; i < runs; i++) {
  const context = await browser.createBrowserContext();
  const page = await openPage(context, `${server.origin}/index.html`);
  await page.waitForFunction(() => window.quireMenuShownMs, { timeout: 10000 });
  loads.push(await page.evaluate(() => window.quireMenuShownMs));
  await context.close();
}

// ---- A key to its page: PgDn in the log, from the key's event to the
// first frame that shows the new page; with the book's sound on (each key
// first plays its 10 ms click) and with it turned off (T). ----
const keyFigures = {};
{
  const page = await openPage(browser, `${server.origin}/index.html`);
  for (const key of ["ArrowDown", "Enter"]) {
    await settle(page);
    await page.keyboard.press(key);
  }
  for (const sound of ["on", "off"]) {
    if (sound === "off") {
      await settle(page);
      await page.keyboard.press("t");
    }
    const times = [];
    for (let i = 0; i < keyPresses; i++) {
      await settle(page);
      const before = await page.evaluate(() => {
        window.quireKeyAt = 0;
        window.addEventListener("keydown", (e) => { window.quireKeyAt = e.timeStamp; }, { once: true, capture: true });
        return window.quire.term.buffer.active.getLine(0).translateToString();
      });
      const shown = frameWhere(page, "quireKeyAt", 0, null, before);
      await page.keyboard.press("PageDown");
      times.push(await shown);
    }
    keyFigures[sound] = summary(times);
  }
  await page.close();
}

// ---- A 10 MB chapter from a ZIP: picked with the file picker, unpacked,
// the program started on it (its opening sweep), the menu shown; then
// Enter, and the chapter's first page. ----
const lines = [];
let size = 0;
for (let n = 1; size < 10 * 1024 * 1024; n++) {
  const line = `${String(n).padStart(7, " ")}: the keeper wrote of wind, of ships and of the oil for the lamp.`;
  lines.push(line);
  size += line.length + 2;
}
const chapterText = lines.join("\r\n") + "\r\n";
const zipPath = path.join(out, "bench-10mb.zip");
fs.writeFileSync(zipPath, makeZip({
  "BOOK.CFG": bookCfg(["The Long Log", "ten megabytes", "in one chapter"], [["The whole log", "LOG.TXT"]], ""),
  "LOG.TXT": chapterText,
}));
const bigTimes = { toMenu: [], toPage: [] };
for (let i = 0; i < Math.max(3, Math.floor(runs / 2)); i++) {
  const page = await openPage(browser, `${server.origin}/index.html`);
  await settle(page);
  await page.evaluate(() => {
    window.quirePickedAt = 0;
    document.getElementById("zip-picker").addEventListener("change", () => { window.quirePickedAt = performance.now(); },
                                                           { once: true, capture: true });
  });
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click("#open-zip")]);
  const menu = frameWhere(page, "quirePickedAt", 2, "The Long Log");
  await chooser.accept([zipPath]);
  bigTimes.toMenu.push(await menu);
  await settle(page);
  await page.evaluate(() => {
    window.quireKeyAt = 0;
    window.addEventListener("keydown", (e) => { window.quireKeyAt = e.timeStamp; }, { once: true, capture: true });
  });
  const first = frameWhere(page, "quireKeyAt", 0, "      1: the keeper wrote");
  await page.keyboard.press("Enter");
  bigTimes.toPage.push(await first);
  await page.close();
}

await close();
server.close();

const wasm = fs.readFileSync(path.join(site, "quire.wasm"));
const load = summary(loads);
const toMenu = summary(bigTimes.toMenu);
const toPage = summary(bigTimes.toPage);
const opened = summary(bigTimes.toMenu.map((t, i) => t + bigTimes.toPage[i]));
console.log(`headless chromium, load average ${os.loadavg().map((l) => l.toFixed(1)).join(" ")} on ${os.cpus().length} cores`);
console.log(`| figure | target | measured |
|---|---|---|
| page load to the menu | <= 300 ms | ${load.text} |
| quire.wasm | <= 400 KB | ${(wasm.length / 1024).toFixed(0)} KB (${(zlib.gzipSync(wasm).length / 1024).toFixed(0)} KB gzipped) |
| a key to its page, sound on | <= 16 ms | ${keyFigures.on.text} |
| a key to its page, sound off | <= 16 ms | ${keyFigures.off.text} |
| 10 MB chapter from a ZIP: picked to menu | | ${toMenu.text} |
| 10 MB chapter from a ZIP: Enter to first page | | ${toPage.text} |
| 10 MB chapter from a ZIP: picked to first page | < 1 s | ${opened.text} |`);
