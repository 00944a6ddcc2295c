// The site on a phone (390 x 844 with touch) beyond one reading: a text
// file opened through the program's own text book, what is kept in the
// browser (off by default; the book, the place, the address and Back),
// installing (the manifest, its icons, the service worker) and reading
// offline, the grid a fitted screen would have, the text size, and the
// files the build precompresses.
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

import { browserScreen, makeZip, nativeScreens, openPage, screenText, serve, settle, writeTree } from "./harness.mjs";
import { PHONE } from "./phone_test.mjs";

// A text of three chapters, found by their headings.
const NOVEL = ["The Lighthouse Diary", "", "", "CHAPTER I", "",
  ...Array.from({ length: 40 }, (_, i) => `The first chapter's line ${i + 1}, of the lamp and the sea.`), "", "",
  "CHAPTER II", "", ...Array.from({ length: 30 }, (_, i) => `The second chapter's line ${i + 1}, of the storm.`), "", "",
  "CHAPTER III", "", ...Array.from({ length: 20 }, (_, i) => `The third chapter's line ${i + 1}, of the calm.`), ""].join("\n");

// ctx: {browser, server, check, sameScreen, screens, sample, nativeBook
// (the test book's folder), zipPath (it as a ZIP), site, out, shots}.
export async function siteTests(ctx) {
  const { check, sameScreen, server } = ctx;
  const url = (query = "") => `${server.origin}/index.html${query}`;
  const open = (where, query = "", viewport = PHONE) =>
    openPage(where, url(query), { onError: (what) => check(false, what), viewport });
  // A text file's screens fit the page's grid, a book's are its 80 x 25.
  async function showsNative(page, book, keys, label) {
    await settle(page);
    const size = book.endsWith(".txt") ? await page.evaluate(() => window.quire.gridSize()) : null;
    return sameScreen(nativeScreens(ctx.screens, book, keys, {}, size).at(-1), await browserScreen(page), label);
  }
  async function pick(page, file) {
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click("#open-zip")]);
    await chooser.accept([file]);
    await page.waitForFunction((name) => document.getElementById("status").textContent.includes(name),
                               { timeout: 10000 }, path.basename(file)).catch(() => {});
  }

  // ---- A text file: by its address and by the picker, through the same
  // text book as the program's. ----
  const novelDir = writeTree({ "novel.txt": NOVEL });
  const novel = path.join(novelDir, "novel.txt");
  server.extraFiles.set("/books/novel.txt", Buffer.from(NOVEL));
  const textKeys = ["Down", "Enter", "PgDn", "Esc"];
  const reading = await ctx.browser.createBrowserContext();
  const linked = await open(reading, "?book=books/novel.txt");
  await showsNative(linked, novel, [], "a text file by its address: its chapter menu");
  for (const [k, key] of textKeys.entries()) {
    await linked.keyboard.press(key === "Esc" ? "Escape" : key === "PgDn" ? "PageDown" : key === "Down" ? "ArrowDown" : key);
    await showsNative(linked, novel, textKeys.slice(0, k + 1), `a text file by its address, after ${key}`);
  }
  await linked.close();
  const picked = await open(reading);
  await settle(picked);
  await pick(picked, novel);
  await showsNative(picked, novel, [], "a text file from the picker");
  // An EPUB book whose container names no package: the program's one-line
  // reason, as `quire story.epub` gives it, and the page says it ended.
  const epub = path.join(novelDir, "story.epub");
  fs.writeFileSync(epub, makeZip({ mimetype: "application/epub+zip", "META-INF/container.xml": "<container/>" }));
  await pick(picked, epub);
  await picked.waitForFunction(() => document.getElementById("status").textContent.includes("cannot read"),
                               { timeout: 10000 }).catch(() => {});
  const said = await picked.$eval("#status", (e) => e.textContent);
  check(said === "cannot read the book story.epub: META-INF/container.xml names no package file",
        `a damaged EPUB is refused with the program's reason ("${said}")`);
  const ended = await picked.evaluate(() => window.quire.term.buffer.active.getLine(0).translateToString().trim());
  check(ended.startsWith("Quire ended (exit code 2)."), `after a damaged EPUB the page says the program ended ("${ended}")`);
  await picked.close();

  // ---- Kept: nothing by default; then the book, its place, the address
  // and Back. ----
  const keeping = await ctx.browser.createBrowserContext();
  let page = await open(keeping);
  await settle(page);
  await pick(page, ctx.zipPath);
  await showsNative(page, ctx.nativeBook, [], "the reader's book opened");
  await page.reload();
  await showsNative(page, ctx.sample, [], "keeping off: after a reload the sample book again");
  const storedOff = await page.evaluate(async () => ({
    settings: localStorage.length,
    databases: (await indexedDB.databases()).map((d) => d.name),
  }));
  check(storedOff.settings === 0 && !storedOff.databases.includes("quire"),
        `keeping off, nothing is stored in the browser: ${JSON.stringify(storedOff)}`);
  const setKeeping = async (on) => {
    await page.click("#open-settings");
    for (const id of ["keep", "resume", "bookmarks"]) {
      const box = await page.$(`#setting-${id}`);
      if (await box.evaluate((b) => b.checked) !== on) await box.click();
    }
    await page.click("#settings-done");
    await page.waitForFunction(() => !document.getElementById("settings").open);
  };
  await setKeeping(true);
  check(await page.waitForFunction(() => document.activeElement === window.quire.term.textarea, { timeout: 5000 })
    .then(() => true, () => false), "after the settings panel the book has the focus");
  await pick(page, ctx.zipPath);
  await showsNative(page, ctx.nativeBook, [], "the reader's book opened with keeping on");
  await page.reload();
  await showsNative(page, ctx.nativeBook, [], "keeping on: after a reload the reader's own book again");
  check(await page.evaluate(() => location.hash) === "#test-book.zip",
        `on the book's menu the address names the book (${await page.evaluate(() => location.hash)})`);
  // Its first chapter, a page on; the address names the chapter.
  await page.keyboard.press("Enter");
  await settle(page);
  await page.keyboard.press("PageDown");
  await settle(page);
  const placed = await browserScreen(page);
  sameScreen(nativeScreens(ctx.screens, ctx.nativeBook, ["Enter", "PgDn"]).at(-1), placed, "the kept book's chapter, a page on");
  check(await page.evaluate(() => location.hash) === "#test-book.zip/First+chapter",
        `in a chapter the address names it (${await page.evaluate(() => location.hash)})`);
  // Back: the chapter closes, the menu is shown, the address names the book.
  await page.goBack();
  await showsNative(page, ctx.nativeBook, ["Enter", "PgDn", "Esc"], "Back from the chapter shows the menu");
  check(await page.evaluate(() => location.hash) === "#test-book.zip",
        `after Back the address names the book (${await page.evaluate(() => location.hash)})`);
  // Reopened after a reload, the chapter opens where it was left.
  await new Promise((resolve) => setTimeout(resolve, 400));  // the state is stored once the reader is waited for
  await page.reload();
  await settle(page);
  await page.keyboard.press("Enter");
  await settle(page);
  const resumed = await browserScreen(page);
  check(screenText(resumed).join("\n") === screenText(placed).join("\n") &&
        screenText(resumed).join("\n") !== screenText(nativeScreens(ctx.screens, ctx.nativeBook, ["Enter"]).at(-1)).join("\n"),
        "after a reload the kept book's chapter opens at the page it was left on, not its first");
  // An address that names a chapter opens it.
  await page.goto("about:blank");
  await page.goto(url("#test-book.zip/First+chapter"));
  await settle(page);
  check(screenText(await browserScreen(page)).join("\n") === screenText(placed).join("\n"),
        "an address naming the chapter opens it (where it was left)");
  // A bookmark made on that page, the chapter left at its top: after a
  // reload B lists the mark, and Enter on it goes back to its page.
  const pressSettled = async (...keys) => {
    for (const key of keys) {
      await page.keyboard.press(key);
      await settle(page);
    }
  };
  await pressSettled("m", ..."harbour", "Enter", "Home", "Escape");
  await new Promise((resolve) => setTimeout(resolve, 400));
  await page.reload();
  await settle(page);
  await pressSettled("Enter", "b");
  const listed = screenText(await browserScreen(page));
  check(listed.some((row) => row.includes("harbour")), `after a reload B lists the bookmark made before: ${listed.join("\n")}`);
  await pressSettled("Enter");
  check(screenText(await browserScreen(page)).join("\n") === screenText(placed).join("\n"),
        "Enter on the kept bookmark shows the page it marked");
  // Keeping off forgets it all.
  await page.keyboard.press("Escape");
  await settle(page);
  await setKeeping(false);
  await page.waitForFunction(() => localStorage.length === 0, { timeout: 5000 }).catch(() => {});
  await page.reload();
  await showsNative(page, ctx.sample, [], "keeping turned off: after a reload the sample book again");
  const storedAfter = await page.evaluate(async () => {
    const db = await new Promise((resolve) => { const r = indexedDB.open("quire", 1); r.onsuccess = () => resolve(r.result); });
    const count = db.objectStoreNames.contains("kept")
      ? await new Promise((resolve) => { const r = db.transaction("kept").objectStore("kept").count(); r.onsuccess = () => resolve(r.result); })
      : 0;
    return { settings: localStorage.length, kept: count };
  });
  check(storedAfter.settings === 0 && storedAfter.kept === 0,
        `turning keeping off forgets what was kept: ${JSON.stringify(storedAfter)}`);
  await page.close();
  await keeping.close();
  await reading.close();

  // ---- Installable, and offline after the first visit: the site's own
  // server is stopped. ----
  const online = await serve(ctx.site);
  online.extraFiles.set("/books/test-book.zip", fs.readFileSync(ctx.zipPath));
  const installing = await openPage(ctx.browser, `${online.origin}/index.html?book=books/test-book.zip`,
                                    { onError: (what) => check(false, what), viewport: PHONE });
  await settle(installing);
  const controlled = await installing.waitForFunction(() => navigator.serviceWorker.controller !== null,
                                                      { timeout: 15000 }).then(() => true, () => false);
  check(controlled, "the service worker controls the page");
  // Fetched again under the worker, the book is kept as it passes.
  await installing.reload();
  await settle(installing);
  const cdp = await installing.createCDPSession();
  const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
  check(installabilityErrors.length === 0, `Chromium finds the page installable: ${JSON.stringify(installabilityErrors)}`);
  const manifest = JSON.parse(fs.readFileSync(path.join(ctx.site, "manifest.webmanifest"), "utf8"));
  const accepts = Object.values(manifest.file_handlers[0].accept).flat();
  check(["display", "start_url", "name", "short_name"].every((k) => manifest[k]) &&
        [".zip", ".txt", ".epub"].every((e) => accepts.includes(e)),
        `the manifest names the app and handles .zip, .txt and .epub: ${JSON.stringify(accepts)}`);
  for (const icon of manifest.icons) {
    const png = fs.readFileSync(path.join(ctx.site, icon.src));
    const [w, h] = icon.sizes.split("x").map(Number);
    check(png.subarray(1, 4).toString() === "PNG" && png.readUInt32BE(16) === w && png.readUInt32BE(20) === h,
          `${icon.src} is a ${icon.sizes} PNG`);
  }
  online.stop();
  const reachesNetwork = await installing.evaluate(() => fetch("no-such-file.bin").then(() => true, () => false));
  check(!reachesNetwork, "offline, the network is out of reach");
  await installing.reload();
  await showsNative(installing, ctx.nativeBook, [], "offline, a reload shows the book fetched by its address");
  await installing.goto(`${online.origin}/index.html`);
  await showsNative(installing, ctx.sample, [], "offline, the page reaches the sample book's menu");
  await installing.close();

  // ---- The grid a fitted screen would have, and the screen at its
  // largest; the invitation to turn the phone; A- and A+. ----
  for (const [label, viewport] of [["upright", PHONE], ["on its side", { ...PHONE, width: 844, height: 390 }]]) {
    const fitting = await open(ctx.browser, "", viewport);
    await settle(fitting);
    const fit = await fitting.evaluate(() => {
      const stage = document.getElementById("stage").getBoundingClientRect();
      const screen = window.quire.term.element.querySelector(".xterm-screen").getBoundingClientRect();
      return { grid: window.quire.gridSize(), module: window.quire.current().module.quireGridSize(),
               stage: [stage.width, stage.height], screen: [screen.width, screen.height],
               aspect: window.quire.cellAspect,  // the cell's shape the grid is worked out for
               hint: getComputedStyle(document.getElementById("turn")).display !== "none",
               larger: (() => {
                 // A quarter pixel more and the screen no longer fits.
                 const term = window.quire.term;
                 const size = term.options.fontSize;
                 term.options.fontSize = size + 0.25;
                 const bigger = term.element.querySelector(".xterm-screen").getBoundingClientRect();
                 term.options.fontSize = size;
                 return bigger.width > stage.width || bigger.height > stage.height;
               })() };
    });
    // Rows of 16 px or more at that many columns, and fewer than 16 px
    // with one more (unless the grid is the book's 80 columns already).
    const [cols, rows] = fit.grid;
    const rowPx = (columns) => fit.stage[0] / columns / fit.aspect;
    check(rowPx(cols) >= 16 && (cols === 80 || rowPx(cols + 1) < 16) && fit.stage[1] / rows >= 16 &&
          fit.stage[1] / (rows + 1) < rowPx(cols) && JSON.stringify(fit.module) === JSON.stringify(fit.grid),
          `${label}: the fitted grid's rows are 16 px or more, as many as fit: ${JSON.stringify(fit)}`);
    check(label === "upright" ? cols >= 36 && cols <= 48 : cols === 80, `${label}: ${cols} columns`);
    check(fit.larger && Math.max(fit.screen[0] / fit.stage[0], fit.screen[1] / fit.stage[1]) > 0.9,
          `${label}: the book's 80 x 25 is as large as the room allows: ${JSON.stringify(fit)}`);
    check(fit.hint === (label === "upright"), `${label}: the invitation to turn the phone is ${fit.hint ? "shown" : "hidden"}`);
    if (label === "upright") {
      await fitting.click("#text-larger");
      await fitting.click("#text-larger");
      const larger = await fitting.evaluate(() => {
        const stage = document.getElementById("stage");
        return { overflow: stage.scrollWidth > stage.clientWidth, width: window.quire.term.element.querySelector(".xterm-screen").getBoundingClientRect().width };
      });
      check(larger.overflow && larger.width > fit.screen[0] * 1.4, `A+ twice makes the text larger than the room, to pan: ${JSON.stringify(larger)}`);
      // Larger than the room, a swipe pans it and pages nothing (in the
      // long chapter, where it would page).
      await fitting.keyboard.press("ArrowDown");
      await settle(fitting);
      await fitting.keyboard.press("Enter");
      await settle(fitting);
      const box = await (await fitting.$("#stage")).boundingBox();
      await fitting.touchscreen.touchStart(box.x + 200, box.y + 300);
      for (let step = 1; step <= 6; step++) await fitting.touchscreen.touchMove(box.x + 200 - 16 * step, box.y + 300 - 20 * step);
      await fitting.touchscreen.touchEnd();
      await showsNative(fitting, ctx.sample, ["Down", "Enter"], "a swipe over the larger text pages nothing");
      const panned = await fitting.evaluate(() => [document.getElementById("stage").scrollLeft, document.getElementById("stage").scrollTop]);
      check(panned[0] > 0 || panned[1] > 0, `a swipe over the larger text pans it: ${JSON.stringify(panned)}`);
      await fitting.click("#text-smaller");
      await fitting.click("#text-smaller");
      const back = await fitting.evaluate(() => window.quire.term.element.querySelector(".xterm-screen").getBoundingClientRect().width);
      check(Math.abs(back - fit.screen[0]) < 2, `A- twice brings it back to the fitted size (${back} against ${fit.screen[0]})`);
      await showsNative(fitting, ctx.sample, ["Down", "Enter"], "the screen after A+ and A-");
      // The phone's keyboard takes the lower part: the screen is fitted again.
      // (Short enough that the height, not the width, bounds it.)
      await fitting.setViewport({ ...PHONE, height: 330 });
      await fitting.waitForFunction(() => {
        const stage = document.getElementById("stage").getBoundingClientRect();
        const term = window.quire.term;
        const box = () => term.element.querySelector(".xterm-screen").getBoundingClientRect();
        const screen = box();
        if (!(stage.height < 200 && screen.top >= stage.top - 0.5 && screen.bottom <= stage.bottom + 0.5)) return false;
        const size = term.options.fontSize;
        term.options.fontSize = size + 0.25;
        const bigger = box();
        term.options.fontSize = size;
        return bigger.height > stage.height;
      }, { timeout: 5000 }).then(() => true, () => false).then((ok) => check(ok, "a smaller window (the keyboard up) fits the screen again"));
    }
    await fitting.close();
  }

  // ---- Precompressed copies beside every file a server sends; scripts
  // that wait for the page to be parsed. ----
  for (const name of fs.readdirSync(ctx.site).filter((n) => /\.(html|js|css|wasm|data|webmanifest)$/.test(n))) {
    const bytes = fs.readFileSync(path.join(ctx.site, name));
    const gz = path.join(ctx.site, `${name}.gz`);
    const br = path.join(ctx.site, `${name}.br`);
    check(fs.existsSync(gz) && zlib.gunzipSync(fs.readFileSync(gz)).equals(bytes), `${name}.gz holds ${name}`);
    check(fs.existsSync(br) && zlib.brotliDecompressSync(fs.readFileSync(br)).equals(bytes), `${name}.br holds ${name}`);
  }
  const html = fs.readFileSync(path.join(ctx.site, "index.html"), "utf8");
  const blocking = [...html.matchAll(/<script\b[^>]*>/g)].map((m) => m[0]).filter((tag) => !/\b(defer|async)\b/.test(tag));
  check(blocking.length === 0, `no script holds up the page's first paint: ${blocking.join(" ")}`);
  fs.rmSync(novelDir, { recursive: true, force: true });
}
