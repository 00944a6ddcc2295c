// A text in several scripts on the page's fitted grid: Russian, Greek,
// Japanese (two cells a character), letters with combining marks, an emoji
// and a flag (two cells each), read at a phone's 390 x 844 and 360 x 740
// with touch and at a desktop's size, each screen the native program's for a terminal of the page's grid
// cell by cell; a wide character that does not fit in a row's last column
// on the next row; a rotation and the on-screen keyboard re-wrapping the
// page; the text size setting the grid.
import path from "node:path";

import { browserScreen, nativeScreens, openPage, screenText, settle, writeTree } from "./harness.mjs";
import { PHONE } from "./phone_test.mjs";

const JAPANESE = "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所で" +
  "ニャーニャー泣いていた事だけは記憶している。";
// One Japanese line starting in an odd column and one in an even one: at
// any width, one of them has a character meeting the row's last column.
const SCRIPTS = [
  "Пословицы и поговорки", "",
  "В чужой жене обычно видишь то, чего нет в своей, а в своей — то, чего нет в чужой; так говорят старики.", "",
  "Ἐν ἀρχῇ ἦν ὁ λόγος. Γνῶθι σεαυτόν, μηδὲν ἄγαν: σοφία καὶ ἀρετὴ ἐν τῇ ψυχῇ, ὡς λέγουσιν οἱ σοφοί.", "",
  JAPANESE, "", `A${JAPANESE}`, "",
  "Marks and pictures: cafe\u0301 a\u0308 and \u{1F642} and the flag \u{1F1EC}\u{1F1F7} in two cells each.", "",
].join("\n");

const DESKTOP = { width: 1000, height: 700 };
const LANDSCAPE = { ...PHONE, width: 844, height: 390 };

// ctx: {browser, server, check, sameScreen, screens (the screen dump tool), shots}.
export async function scriptsTests(ctx) {
  const { check, sameScreen } = ctx;
  const dir = writeTree({ "scripts.txt": SCRIPTS });
  const file = path.join(dir, "scripts.txt");
  ctx.server.extraFiles.set("/books/scripts.txt", Buffer.from(SCRIPTS));
  const open = (viewport) => openPage(ctx.browser, `${ctx.server.origin}/index.html?book=books/scripts.txt`,
                                      { onError: (what) => check(false, what), viewport });

  // The page's grid, its terminal's size and a row's height in CSS px.
  const grid = (page) => page.evaluate(() => {
    const term = window.quire.term;
    const screen = term.element.querySelector(".xterm-screen").getBoundingClientRect();
    const stage = document.getElementById("stage").getBoundingClientRect();
    return { wanted: window.quire.gridSize(), shown: [term.cols, term.rows], rowPx: screen.height / term.rows,
             fills: Math.max(screen.width / stage.width, screen.height / stage.height) };
  });

  // The page now against the native program at the grid it was given
  // first, after the keys (resizes among them).
  async function showsNative(page, size, keys, label) {
    await settle(page);
    const want = nativeScreens(ctx.screens, file, keys, {}, size).at(-1);
    const got = await browserScreen(page);
    sameScreen(want, got, label);
    return got;
  }

  // Rows whose last column is left blank because the wide character meant
  // for it starts the next row.
  function wrappedWide(screen) {
    const wide = (cell) => cell && cell.ch > 0x2e80 && cell.chars !== "";
    const found = [];
    for (let y = 0; y + 1 < screen.length; y++) {
      const row = screen[y];
      const w = row.length;
      if (row[w - 1].chars === " " && wide(row[w - 3]) && row[w - 2].ch === -1 && wide(screen[y + 1][0])) found.push(y + 1);
    }
    return found;
  }

  // The words of each script on the first page (those of its first
  // `lines` lines at most).
  function shows(screen, label, lines = Infinity) {
    const text = screenText(screen).join("\n");
    const all = ["В чужой жене обычно", "σοφία καὶ ἀρετὴ", "ἀρχῇ", "吾輩は猫である", "cafe\u0301", "\u{1F642}"];
    for (const words of all.filter((w) => SCRIPTS.split("\n").findIndex((l) => l.includes(w)) < lines)) {
      check(text.includes(words), `${label}: the page shows "${words}"`);
    }
  }

  const SMALL_PHONE = { ...PHONE, width: 360, height: 740 };
  for (const [label, viewport] of [["a phone upright", PHONE], ["a smaller phone upright", SMALL_PHONE], ["a desktop", DESKTOP]]) {
    const page = await open(viewport);
    await settle(page);
    const at = await grid(page);
    check(JSON.stringify(at.wanted) === JSON.stringify(at.shown),
          `${label}: the page's terminal is the grid the program fitted its screen to: ${JSON.stringify(at)}`);
    check(label === "a desktop" ? at.shown[0] === 80 : at.shown[0] >= 36 && at.shown[0] <= 48,
          `${label}: ${at.shown[0]} columns`);
    check(at.rowPx >= 16 && at.fills > 0.9, `${label}: rows of 16 CSS px or more, filling the room: ${JSON.stringify(at)}`);
    const screen = await showsNative(page, at.wanted, [], `${label}: the text in three scripts`);
    shows(screen, label);
    check(wrappedWide(screen).length > 0, `${label}: a wide character that does not fit in the last column starts the next row`);
    const hint = await page.$eval("#turn", (e) => getComputedStyle(e).display !== "none");
    check(!hint, `${label}: no invitation to turn the phone for a fitted page`);
    await page.screenshot({ path: path.join(ctx.shots, `scripts-${label.replace(/ /g, "-")}.png`) });

    if (viewport === PHONE) {
      // Turned on its side and back: the page follows the grid each time,
      // the text wrapped again as the program wraps it at that size.
      await page.setViewport(LANDSCAPE);
      await page.waitForFunction((was) => window.quire.term.cols !== was, { timeout: 5000 }, at.shown[0]).catch(() => {});
      const side = await grid(page);
      check(side.shown[0] === 80 && JSON.stringify(side.wanted) === JSON.stringify(side.shown) && side.rowPx >= 16,
            `on its side: the page's grid is ${JSON.stringify(side)}`);
      const turned = await showsNative(page, at.wanted, [`Resize:${side.wanted.join("x")}`], "on its side: the page wrapped again");
      shows(turned, "on its side", 7);
      await page.setViewport(PHONE);
      await page.waitForFunction((was) => window.quire.term.cols !== was, { timeout: 5000 }, 80).catch(() => {});
      const upright = await grid(page);
      check(JSON.stringify(upright.shown) === JSON.stringify(at.shown), `upright again: the grid is as before: ${JSON.stringify(upright)}`);
      await showsNative(page, at.wanted, [`Resize:${side.wanted.join("x")}`, `Resize:${upright.wanted.join("x")}`],
                        "upright again: the page wrapped as before");
      // The on-screen keyboard takes the lower part: fewer rows, the same
      // columns, the page laid out for them; then it goes again.
      const typing = { ...PHONE, height: 500 };
      await page.setViewport(typing);
      await page.waitForFunction((was) => window.quire.term.rows < was, { timeout: 5000 }, upright.shown[1]).catch(() => {});
      const short = await grid(page);
      check(short.shown[0] === upright.shown[0] && short.shown[1] < upright.shown[1] && short.fills > 0.9 &&
            JSON.stringify(short.wanted) === JSON.stringify(short.shown),
            `the keyboard up: fewer rows of the same columns, filling what is left: ${JSON.stringify(short)}`);
      const resizes = [`Resize:${side.wanted.join("x")}`, `Resize:${upright.wanted.join("x")}`, `Resize:${short.wanted.join("x")}`];
      await showsNative(page, at.wanted, resizes, "the keyboard up: the page laid out for the rows left");
      await page.setViewport(PHONE);
      await page.waitForFunction((was) => window.quire.term.rows > was, { timeout: 5000 }, short.shown[1]).catch(() => {});
      resizes.push(`Resize:${upright.wanted.join("x")}`);
      await showsNative(page, at.wanted, resizes, "the keyboard gone: the page as it was");
      // A+ makes the cells larger: fewer columns, still filling the room.
      await page.click("#text-larger");
      await page.waitForFunction((was) => window.quire.term.cols < was, { timeout: 5000 }, upright.shown[0]).catch(() => {});
      const larger = await grid(page);
      check(larger.shown[0] < upright.shown[0] && larger.rowPx > upright.rowPx && larger.fills > 0.9 &&
            JSON.stringify(larger.wanted) === JSON.stringify(larger.shown),
            `A+ on a fitted page: fewer and larger cells, filling the room: ${JSON.stringify({ upright, larger })}`);
      await showsNative(page, at.wanted, [...resizes, `Resize:${larger.wanted.join("x")}`],
                        "A+ on a fitted page: the text wrapped again");
      await page.click("#text-smaller");
      await page.waitForFunction((was) => window.quire.term.cols > was, { timeout: 5000 }, larger.shown[0]).catch(() => {});
      const back = await grid(page);
      check(JSON.stringify(back.shown) === JSON.stringify(upright.shown), `A- brings the grid back: ${JSON.stringify(back)}`);
    }
    await page.close();
  }
}
