// The web page's figures in headless chromium: page load to the menu, the
// size of the program, a key to its page, a 10 MB chapter opened from a
// ZIP, and Lighthouse's mobile performance score. Builds the site first
// (tools/build-web.sh) and serves it on a local port; with --before, a
// site built from other sources is measured beside it, the two loaded in
// turn. A benchmark, not a test: it prints figures
// and fails only when the page cannot be driven at all.
//
//   node bench/web_bench.mjs [--source DIR] [--out DIR] [--before SITE] [--runs N] [--keys N]
//                            [--lighthouse N]
//
// --out defaults to build-web (the site is OUT/site), --runs to 10 page
// loads, --keys to 20 PgDn presses for each sound setting, --lighthouse to
// 3 of Lighthouse's mobile runs. --before names a built site folder
// (another build's OUT/site).
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { fileURLToPath } from "node:url";

import { bookCfg, launchBrowser, makeZip, openPage, parseArgs, prepare, serve, settle } from "../tests/web/harness.mjs";
import { lighthouseReport } from "../tests/web/lighthouse_test.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const args = { source: path.join(here, ".."), ...parseArgs(process.argv.slice(2), []) };
const source = path.resolve(args.source);
const out = path.resolve(args.out || path.join(source, "build-web"));
const runs = Number(args.runs || 10);
const keyPresses = Number(args.keys || 20);

const { chromium, site, puppeteer } = prepare(source, out);
const builds = [{ label: "this build", site }];
if (args.before) builds.push({ label: "before", site: path.resolve(args.before) });
for (const build of builds) build.server = await serve(build.site);
const { browser, close } = await launchBrowser(puppeteer, chromium);

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  return { median, min: sorted[0], max: sorted[sorted.length - 1], text: `median ${median.toFixed(1)} ms ` +
           `(min ${sorted[0].toFixed(1)}, max ${sorted[sorted.length - 1].toFixed(1)}, ${values.length} runs)` };
}

// Watches for the first frame, after `since` (a performance.now() time in
// the page or an event's timeStamp, read when the frame comes), that draws
// screen row `row` so that its text satisfies the test. The terminal draws
// its rows in an animation frame's callbacks, just before the frame is
// painted: the figure runs to that drawing. Meanwhile an animation frame
// is asked for every frame, as on a page that animates anything, so that
// frames come every 16.7 ms rather than only when the terminal asks for
// one (headless chromium then draws at once, which no screen does).
async function drawnWhere(page, sinceExpression, row, includes, excludes = null) {
  return page.evaluate((sinceExpression, row, includes, excludes) => new Promise((resolve) => {
    const rows = window.quire.term.element.querySelector(".xterm-rows");
    const shows = () => {
      const line = rows.children[row];
      const text = line ? line.textContent.replace(/\u00a0/g, " ") : "";
      return (includes === null || text.includes(includes)) && (excludes === null || text.trimEnd() !== excludes);
    };
    let watching = true;
    const frame = () => {
      if (watching) requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    const observer = new MutationObserver(() => {
      const since = window[sinceExpression];
      if (since && shows()) {
        observer.disconnect();
        watching = false;
        resolve(performance.now() - since);
      }
    });
    observer.observe(rows, { childList: true, subtree: true, characterData: true });
  }), sinceExpression, row, includes, excludes);
}

// ---- Page load to the menu: a fresh browser context each time, so that
// nothing comes from the cache; the builds in turn. ----
for (const build of builds) build.loads = [];
for (let i = 0; i < runs; i++) {
  for (const build of builds) {
    const context = await browser.createBrowserContext();
    const page = await openPage(context, `${build.server.origin}/index.html`);
    await page.waitForFunction(() => window.quireMenuShownMs, { timeout: 10000 });
    build.loads.push(await page.evaluate(() => window.quireMenuShownMs));
    await context.close();
  }
}

// ---- A key to its page: PgDn in the log, from the key's event to the
// frame that draws the new page; with the book's sound on (each key first
// plays its 10 ms click) and with it turned off (T). With the sound on,
// also from the end of the click's pause, where the page times the pauses
// (Module.quireHost.sleep). ----
async function keyFigures(build) {
  const page = await openPage(browser, `${build.server.origin}/index.html`);
  for (const key of ["ArrowDown", "Enter"]) {
    await settle(page);
    await page.keyboard.press(key);
  }
  const figures = {};
  for (const sound of ["on", "off"]) {
    if (sound === "off") {
      await settle(page);
      await page.keyboard.press("t");
    }
    const times = [];
    const afterCue = [];
    for (let i = 0; i < keyPresses; i++) {
      await settle(page);
      const before = await page.evaluate(() => {
        window.quireKeyAt = 0;
        window.quirePauseEnd = 0;
        window.addEventListener("keydown", (e) => { window.quireKeyAt = e.timeStamp; }, { once: true, capture: true });
        const host = window.quire.current().host;
        if (host.sleep && !host.benchSleep) {
          host.benchSleep = host.sleep;
          host.sleep = (ms) => {
            window.quirePauseEnd = performance.now() + ms;
            return host.benchSleep(ms);
          };
        }
        return window.quire.term.buffer.active.getLine(0).translateToString().trimEnd();
      });
      const shown = drawnWhere(page, "quireKeyAt", 0, null, before);
      // The key at any moment of a frame, as a reader's comes.
      await new Promise((resolve) => setTimeout(resolve, Math.random() * 17));
      await page.keyboard.press("PageDown");
      times.push(await shown);
      const pauseEnd = await page.evaluate(() => window.quirePauseEnd && window.quirePauseEnd - window.quireKeyAt);
      if (pauseEnd) afterCue.push(times[times.length - 1] - pauseEnd);
    }
    figures[sound] = summary(times);
    if (afterCue.length) figures[`${sound} after the cue`] = summary(afterCue);
  }
  await page.close();
  return figures;
}
for (const build of builds) build.keys = await keyFigures(build);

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
for (const build of builds) build.big = { toMenu: [], toPage: [] };
for (let i = 0; i < Math.max(3, Math.floor(runs / 2)); i++) {
  for (const build of builds) {
    const page = await openPage(browser, `${build.server.origin}/index.html`);
    await settle(page);
    await page.evaluate(() => {
      window.quirePickedAt = 0;
      document.getElementById("zip-picker").addEventListener("change", () => { window.quirePickedAt = performance.now(); },
                                                             { once: true, capture: true });
    });
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click("#open-zip")]);
    const menu = drawnWhere(page, "quirePickedAt", 2, "The Long Log");
    await chooser.accept([zipPath]);
    build.big.toMenu.push(await menu);
    await settle(page);
    await page.evaluate(() => {
      window.quireKeyAt = 0;
      window.addEventListener("keydown", (e) => { window.quireKeyAt = e.timeStamp; }, { once: true, capture: true });
    });
    const first = drawnWhere(page, "quireKeyAt", 0, "      1: the keeper wrote");
    await page.keyboard.press("Enter");
    build.big.toPage.push(await first);
    await page.close();
  }
}

// Lighthouse's mobile run, three times a build: its performance score, a
// measure of time (the accessibility score is the browser test's).
const lighthouseRuns = Number(args.lighthouse ?? 3);
for (const build of builds) {
  build.performance = [];
  for (let i = 0; i < lighthouseRuns; ++i) {
    const report = await lighthouseReport({ browser, site: build.site, source, out });
    build.performance.push(report.categories.performance.score);
  }
}

await close();
for (const build of builds) build.server.close();

const cells = (figure) => builds.map(figure).join(" | ");
const wasmSize = (build) => {
  const wasm = fs.readFileSync(path.join(build.site, "quire.wasm"));
  return `${(wasm.length / 1024).toFixed(0)} KB (${(zlib.gzipSync(wasm).length / 1024).toFixed(0)} KB gzipped)`;
};
const keyText = (name) => (build) => (build.keys[name] ? build.keys[name].text : "");
console.log(`headless chromium, load average ${os.loadavg().map((l) => l.toFixed(1)).join(" ")} on ${os.cpus().length} cores`);
console.log(`| figure | target | ${builds.map((b) => b.label).join(" | ")} |
|---|---|${builds.map(() => "---|").join("")}
| page load to the menu | <= 250 ms | ${cells((b) => summary(b.loads).text)} |
| quire.wasm | <= 400 KB | ${cells(wasmSize)} |
| a key to its page, sound on | | ${cells(keyText("on"))} |
| the click's end to the page, sound on | <= 16 ms | ${cells(keyText("on after the cue"))} |
| a key to its page, sound off | <= 16 ms | ${cells(keyText("off"))} |
| 10 MB chapter from a ZIP: picked to menu | | ${cells((b) => summary(b.big.toMenu).text)} |
| 10 MB chapter from a ZIP: Enter to first page | | ${cells((b) => summary(b.big.toPage).text)} |
| 10 MB chapter from a ZIP: picked to first page | < 1 s | ${cells((b) => summary(b.big.toMenu.map((t, i) => t + b.big.toPage[i])).text)} |
| Lighthouse's mobile performance score | >= 0.95 | ${cells((b) => b.performance.join(", "))} |`);
