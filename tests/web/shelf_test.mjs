// A shelf on the web page: a folder of books, picked or dropped, goes to
// the program as it is, and the program lists it and reads each book as
// `quire FOLDER` does, the page reading its archives for it. The shelf
// holds a BOOK.CFG book in a folder, a ZIP book (its BOOK.CFG in the
// archive's one top folder, a chapter named with a backslash and in
// another case), an EPUB book, a damaged ZIP book, an archive holding no
// book and a text file; every screen of opening each book and coming back
// must equal the native program's cell by cell, on a desktop and on a
// phone of 390 x 844 with touch; kept in the browser, the shelf opens again
// after a reload. The shelf and its BOOK.CFG books are the book's 80 x 25;
// the EPUB book's menu and chapter have the grid fitted to the page, as
// when it is opened by itself, and so does the native program's in a
// terminal of that grid's size.
import fs from "node:fs";
import path from "node:path";

import {
  PRESS, bookCfg, browserScreen, makeZip, nativeScreens, openPage, screenText, settle, writeTree,
} from "./harness.mjs";
import { EPUB_FILES } from "./epub_test.mjs";
import { PHONE } from "./phone_test.mjs";

const lines = (what, count) => Array.from({ length: count }, (_, i) => `${what}, line ${i + 1}.`).join("\r\n") + "\r\n";

// An archive whose BOOK.CFG does not unpack: a byte of its packed bytes
// changed, so that its checksum no longer holds.
function spoiltZip() {
  const zip = makeZip({ "BOOK.CFG": bookCfg(["Spoilt", "", ""], [["Gone", "GONE.TXT"]]), "GONE.TXT": "gone\r\n" });
  zip[30 + "BOOK.CFG".length + 4] ^= 0xff;
  return zip;
}

const SHELF = {
  "shelf/Plain Book/BOOK.CFG": bookCfg(["The Plain Book", "kept in a folder", ""], [["Its chapter", "CHAPTER.TXT"]]),
  "shelf/Plain Book/CHAPTER.TXT": lines("The plain chapter", 40),
  "shelf/zipped.zip": makeZip({
    "zipped/BOOK.CFG": bookCfg(["A Zipped Book", "read from its archive", ""],
                               [["First zipped chapter", "ONE.TXT"], ["Second, in a folder", "PART\\TWO.TXT"]]),
    "zipped/ONE.TXT": lines("The first zipped chapter", 30),
    "zipped/part/two.txt": lines("The second zipped chapter", 5),
  }),
  "shelf/story.epub": makeZip(EPUB_FILES),
  "shelf/spoilt.zip": spoiltZip(),
  "shelf/no-book.zip": makeZip({ "README.TXT": "No book here.\r\n" }),
  "shelf/notes.txt": "A text file, which a shelf does not list.\n",
};

// Each book opened from the shelf, a chapter of it read, and back to the
// shelf; the damaged one's box, and the shelf again.
const KEYS = ["Enter", "Enter", "PgDn", "Esc", "Esc",
              "Down", "Enter", "x",
              "Down", "Enter", "Enter", "Esc", "Esc",
              "Down", "Enter", "Enter", "Esc", "Down", "Enter", "Esc", "Esc"];

// What the screens must show, so that the two programs cannot agree on a
// failure: screen number -> texts on it.
const SHOWN = {
  0: ["shelf", "4 books", "The Plain Book", "spoilt.zip", "A Test EPUB on the Page", "A Zipped Book", "QUIT"],
  1: ["The Plain Book", "Its chapter"],
  2: ["The plain chapter, line 1."],
  3: ["The plain chapter, line 24."],
  5: ["4 books"],
  7: ["CANNOT READ FILE: spoilt.zip"],
  8: ["4 books"],
  10: ["A Test EPUB on the Page", "Chapter One: Rain"],
  11: ["Chapter One", "first item"],
  13: ["4 books"],
  15: ["A Zipped Book", "First zipped chapter", "Second, in a folder"],
  16: ["The first zipped chapter, line 1."],
  19: ["The second zipped chapter, line 5."],
  21: ["4 books"],
};
const NOT_SHOWN = ["notes", "no-book", "README"];
// The page's address at some of those screens: the shelf, its book open,
// that book's chapter.
const ADDRESS = {
  0: "#shelf", 1: "#shelf/The+Plain+Book", 2: "#shelf/The+Plain+Book/Its+chapter", 4: "#shelf/The+Plain+Book",
  5: "#shelf", 8: "#shelf", 10: "#shelf/A+Test+EPUB+on+the+Page",
  11: "#shelf/A+Test+EPUB+on+the+Page/Chapter+One%3A+Rain", 12: "#shelf/A+Test+EPUB+on+the+Page", 13: "#shelf",
  16: "#shelf/A+Zipped+Book/First+zipped+chapter", 21: "#shelf",
};

// ctx: {browser, server, open (a page of the site), check, sameScreen,
// screens (the screen dump tool)}.
export async function shelfTests(ctx) {
  const { check, sameScreen } = ctx;
  const tree = writeTree(SHELF);
  const shelf = path.join(tree, "shelf");
  // Each character shown, in a terminal of the page's grid (the book's
  // 80 x 25 unless said).
  const native = (keys, grid = [80, 25]) => nativeScreens(ctx.screens, shelf, keys, {}, grid);
  const expected = native(KEYS);
  check(expected.length === KEYS.length + 1, "a shelf: the native program showed a screen for every key");
  const rows = (screen) => screenText(screen).map((row) => row.trimEnd()).join("\n");
  for (const [k, texts] of Object.entries(SHOWN)) {
    for (const want of texts) check(rows(expected[k] || []).includes(want), `a shelf natively: screen ${k} shows "${want}"`);
  }
  for (const hidden of NOT_SHOWN) check(!rows(expected[0]).includes(hidden), `a shelf does not list "${hidden}"`);

  // Picks the shelf with the folder picker; its screen once the program has listed it.
  async function pick(page) {
    await settle(page);
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click("#open-folder")]);
    await chooser.accept([shelf]);
    await page.waitForFunction(() => {
      const buffer = window.quire.term.buffer.active;
      return Array.from({ length: 25 }, (_, y) => buffer.getLine(y).translateToString()).join("\n").includes("4 books");
    }, { timeout: 15000 }).catch(() => {});
  }

  // Every key on the desktop and on a phone, each screen against the
  // native one; the EPUB book's in a terminal of the grid the page fitted
  // to it (on the phone its rows are 16 CSS px or more, where the book's
  // 80 columns are small).
  const epubScreens = [10, 11, 12];
  for (const [where, viewport] of [["on a desktop", { width: 1000, height: 700 }], ["on a phone", PHONE]]) {
    const page = await ctx.open("", { viewport });
    await pick(page);
    const shown = [];
    let grid = null;
    for (let k = 0; k <= KEYS.length; k++) {
      await settle(page);
      shown.push(await browserScreen(page));
      const at = await page.evaluate(() => {
        const { term } = window.quire;
        const box = term.element.querySelector(".xterm-screen").getBoundingClientRect();
        return { grid: window.quire.gridSize(), size: [term.cols, term.rows], rowPx: box.height / term.rows,
                 address: location.hash };
      });
      if (k in ADDRESS) check(at.address === ADDRESS[k], `a shelf ${where}: screen ${k}'s address is ${at.address}, not ${ADDRESS[k]}`);
      if (k === epubScreens[0]) grid = at.grid;
      const label = `a shelf ${where}: screen ${k} is ${at.size.join(" x ")}, its rows ${at.rowPx.toFixed(1)} px`;
      if (!epubScreens.includes(k)) check(at.size.join("x") === "80x25", `${label}: the book's 80 x 25`);
      else if (viewport === PHONE) check(at.size[0] < 80 && at.rowPx >= 16, `${label}: the fitted grid's rows of 16 px or more`);
      if (k < KEYS.length) await page.keyboard.press(PRESS[KEYS[k]] || KEYS[k]);
    }
    // Back from a book of the shelf: the shelf, as Esc brings it.
    await page.keyboard.press(PRESS.Enter);
    await settle(page);
    await page.goBack();
    await settle(page);
    check(rows(await browserScreen(page)).includes("4 books") && await page.evaluate(() => location.hash) === "#shelf",
          `a shelf ${where}: Back from a book's menu shows the shelf`);
    const fitted = native(KEYS, grid);
    check(JSON.stringify([fitted[11][0].length, fitted[11].length]) === JSON.stringify(grid),
          `a shelf ${where}: natively the EPUB book's chapter fills the ${grid.join(" x ")} terminal`);
    // The rest are the book's 80 x 25 (which a smaller terminal would fit).
    for (let k = 0; k <= KEYS.length; k++) {
      sameScreen((epubScreens.includes(k) ? fitted : expected)[k], shown[k],
                 `a shelf ${where}: screen ${k}${k < KEYS.length ? ` (before ${KEYS[k]})` : " (the last)"}`);
    }
    await page.close();
  }

  // On the phone a tap on a book's entry opens it, as the bar moved there
  // and Enter would; Esc in its menu brings the shelf back.
  const tapping = await ctx.open("", { viewport: PHONE });
  await pick(tapping);
  await settle(tapping);
  const shown = screenText(await browserScreen(tapping));
  const row = shown.findIndex((r) => r.includes("A Zipped Book"));
  if (check(row >= 0, "a shelf on a phone shows the zipped book's entry to tap")) {
    const at = await tapping.evaluate((x, y) => {
      const box = window.quire.term.element.querySelector(".xterm-screen").getBoundingClientRect();
      return { x: box.left + ((x + 0.5) * box.width) / 80, y: box.top + ((y + 0.5) * box.height) / 25 };
    }, shown[row].indexOf("A Zipped Book") + 2, row);
    await tapping.touchscreen.tap(at.x, at.y);
    await settle(tapping);
    const tapped = ["Down", "Down", "Down", "Enter"];
    sameScreen(native(tapped).at(-1), await browserScreen(tapping), "a shelf on a phone: the tapped book's menu");
    await tapping.keyboard.press(PRESS.Esc);
    await settle(tapping);
    sameScreen(native([...tapped, "Esc"]).at(-1), await browserScreen(tapping), "a shelf on a phone: back from the tapped book");
  }
  await tapping.close();

  // Dropped as a folder: the same shelf, and its first book behind Enter.
  const dropping = await ctx.open("");
  await settle(dropping);
  const cdp = await dropping.createCDPSession();
  for (const type of ["dragEnter", "dragOver", "drop"]) {
    await cdp.send("Input.dispatchDragEvent", { type, x: 500, y: 300, data: { items: [], files: [shelf], dragOperationsMask: 1 } });
  }
  await dropping.waitForFunction(() => window.quire.term.buffer.active.getLine(3).translateToString().includes("4 books"),
                                 { timeout: 15000 }).catch(() => {});
  for (const k of [0, 1]) {
    await settle(dropping);
    sameScreen(expected[k], await browserScreen(dropping), `a dropped shelf: screen ${k}`);
    if (k === 0) await dropping.keyboard.press(PRESS.Enter);
  }
  await dropping.close();

  // Kept in the browser: after a reload the shelf again, its archives
  // read from what was kept.
  const keeping = await ctx.browser.createBrowserContext();
  const kept = await openPage(keeping, `${ctx.server.origin}/index.html`, { onError: (what) => check(false, what),
                                                                            viewport: PHONE });
  await settle(kept);
  await kept.click("#open-settings");
  await kept.click("#setting-keep");
  await kept.click("#settings-done");
  await pick(kept);
  await settle(kept);
  await kept.waitForFunction(async () => (await indexedDB.databases()).some((d) => d.name === "quire"), { timeout: 5000 })
    .catch(() => {});
  await kept.reload();
  await kept.waitForFunction(() => window.quire.term &&
    window.quire.term.buffer.active.getLine(3).translateToString().includes("4 books"), { timeout: 15000 }).catch(() => {});
  await settle(kept);
  sameScreen(expected[0], await browserScreen(kept), "a kept shelf after a reload");
  await kept.keyboard.press(PRESS.Enter);
  await settle(kept);
  sameScreen(expected[1], await browserScreen(kept), "a kept shelf after a reload: its first book");
  // A reload of an address that names a book of the shelf and its chapter
  // opens them.
  await kept.evaluate(() => history.replaceState(null, "", "#shelf/A+Zipped+Book/Second%2C+in+a+folder"));
  await kept.reload();
  await kept.waitForFunction(() => {
    const buffer = window.quire.term && window.quire.term.buffer.active;
    return buffer && Array.from({ length: window.quire.term.rows }, (_, y) => buffer.getLine(y).translateToString())
      .join("\n").includes("second zipped chapter");
  }, { timeout: 15000 }).catch(() => {});
  await settle(kept);
  sameScreen(native(["Down", "Down", "Down", "Enter", "Down", "Enter"]).at(-1), await browserScreen(kept),
             "a kept shelf reloaded at its book's chapter's address");
  await keeping.close();
  fs.rmSync(tree, { recursive: true, force: true });
}
