// The web page on a phone: 390 x 844 CSS px at 3x, with touch. Each part
// of a reader's use is checked against the native program's screen for the
// keys it stands for: taps and swipes, typing with a phone's keyboard, the
// row of keys, the browser's own keys, and the text screen readers get.
import fs from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";

import { browserScreen, nativeScreens, screenText, settle } from "./harness.mjs";

export const PHONE = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3 };

// ctx: {open(query, options), check(ok, what), sameScreen(want, got, label),
// screens (the screen dump tool), sample (the sample book's folder),
// source, shots}.
export async function phoneTests(ctx) {
  const { check, sameScreen } = ctx;
  const printed = path.join(ctx.out, "phone-print.txt");
  const sampleScreen = (keys) => nativeScreens(ctx.screens, ctx.sample, keys, { QUIRE_PRINTER: printed }).at(-1);
  const phone = () => ctx.open("", { viewport: PHONE });

  // The screen now, once settled, against the native one after `keys`.
  async function showsAfter(page, keys, label) {
    await settle(page);
    return sameScreen(sampleScreen(keys), await browserScreen(page), label);
  }

  // The centre of a 0-based cell, in the window's coordinates.
  async function cellPoint(page, column, row) {
    return page.evaluate((x, y) => {
      const box = window.quire.term.element.querySelector(".xterm-screen").getBoundingClientRect();
      return { x: box.left + ((x + 0.5) * box.width) / 80, y: box.top + ((y + 0.5) * box.height) / 25 };
    }, column, row);
  }
  async function tapCell(page, column, row) {
    const p = await cellPoint(page, column, row);
    await page.touchscreen.tap(p.x, p.y);
  }
  // Taps the first cell of `text` where the screen shows it.
  async function tapText(page, text) {
    const rows = screenText(await browserScreen(page));
    const row = rows.findIndex((r) => r.includes(text));
    if (!check(row >= 0, `the screen shows "${text}" to tap`)) return;
    await tapCell(page, rows[row].indexOf(text) + 1, row);
  }
  async function tapButton(page, selector) {
    const b = await (await page.$(selector)).boundingBox();
    await page.touchscreen.tap(b.x + b.width / 2, b.y + b.height / 2);
  }
  async function swipe(page, x, y, dy) {
    await page.touchscreen.touchStart(x, y);
    for (let step = 1; step <= 4; step++) await page.touchscreen.touchMove(x, y + (dy * step) / 4);
    await page.touchscreen.touchEnd();
  }
  const downs = (n) => Array(n).fill("Down");

  // ---- Taps that do what they show. ----
  const tapping = await phone();
  await settle(tapping);
  await tapping.screenshot({ path: path.join(ctx.shots, "phone-menu.png") });
  // "Winter" is the twelfth entry, in the second column: eleven Downs
  // from the first, then Enter.
  await tapText(tapping, "Winter");
  await showsAfter(tapping, [...downs(11), "Enter"], "a tap on Winter opens Winter");
  await tapping.keyboard.press("Escape");
  await showsAfter(tapping, [...downs(11), "Enter", "Esc"], "back on the menu from Winter");
  // Back up the first column, and the bar's own entry.
  await tapText(tapping, "The island");
  await showsAfter(tapping, [...downs(11), "Enter", "Esc", ...Array(8).fill("Up"), "Enter"],
                   "a tap on an entry above the bar opens it");
  await tapping.keyboard.press("Escape");
  await tapText(tapping, "The island");
  await showsAfter(tapping, [...downs(11), "Enter", "Esc", ...Array(8).fill("Up"), "Enter", "Esc", "Enter"],
                   "a tap on the bar's entry opens it");
  await tapping.keyboard.press("Escape");
  // A tap on the frame, the title or a filler opens nothing.
  const beforeFrame = [...downs(11), "Enter", "Esc", ...Array(8).fill("Up"), "Enter", "Esc", "Enter", "Esc"];
  await settle(tapping);
  const rows = screenText(await browserScreen(tapping));
  const titleRow = rows.findIndex((r) => r.includes("The Harbour Light"));
  await tapCell(tapping, rows[titleRow].indexOf("The Harbour Light") + 3, titleRow);
  const frameRow = rows.findIndex((r) => r.includes("Welcome aboard"));
  await tapCell(tapping, rows[frameRow].indexOf("Welcome aboard") - 2, frameRow);
  await showsAfter(tapping, beforeFrame, "taps on the title and the frame open nothing");
  await tapping.close();

  // In the viewer: the right third pages forward, the left third back,
  // the middle does nothing, a key in brackets is that key, and a swipe
  // anywhere on the book's area pages, off the screen's strip too.
  const paging = await phone();
  await settle(paging);
  await tapText(paging, "The log of the light");
  const chapter = ["Down", "Enter"];
  await showsAfter(paging, chapter, "the chapter opened by a tap");
  await paging.screenshot({ path: path.join(ctx.shots, "phone-page.png") });
  await tapCell(paging, 70, 10);
  await showsAfter(paging, [...chapter, "PgDn"], "a tap on the right third pages forward");
  await tapCell(paging, 70, 12);
  await tapCell(paging, 5, 10);
  await showsAfter(paging, [...chapter, "PgDn", "PgDn", "PgUp"], "a tap on the left third pages back");
  await tapCell(paging, 40, 10);
  await showsAfter(paging, [...chapter, "PgDn", "PgDn", "PgUp"], "a tap in the middle does nothing");
  const stage = await (await paging.$("#stage")).boundingBox();
  const screenBox = await (await paging.$("#terminal .xterm-screen")).boundingBox();
  check(stage.y + stage.height - (screenBox.y + screenBox.height) > 60,
        `in portrait the book's area reaches below the screen's strip: ${JSON.stringify([stage, screenBox])}`);
  await swipe(paging, 200, stage.y + stage.height - 30, -150);
  await showsAfter(paging, [...chapter, "PgDn", "PgDn", "PgUp", "PgDn"], "a swipe up below the strip pages forward");
  await swipe(paging, 200, stage.y + 20, 150);
  await showsAfter(paging, [...chapter, "PgDn", "PgDn", "PgUp", "PgDn", "PgUp"], "a swipe down above the strip pages back");
  const atHelp = [...chapter, "PgDn", "PgDn", "PgUp", "PgDn", "PgUp", "F1"];
  await tapText(paging, "[F1]");
  await showsAfter(paging, atHelp, "a tap on [F1] in the status row is F1");
  await paging.close();

  // A box's letters: the print box's [N] and [Y], and the row's Y and N
  // offered only while it asks.
  const printing = await phone();
  await settle(printing);
  const yesShown = () => printing.$eval('#keys button[data-key="y"]', (b) => !b.hidden && b.offsetWidth > 0);
  check(!(await yesShown()), "on the menu the row of keys offers no Y");
  await tapText(printing, "Welcome aboard");
  await settle(printing);
  await tapButton(printing, '#keys button[data-key="p"]');
  await showsAfter(printing, ["Enter", "p"], "P from the row opens the print box");
  check(await yesShown(), "in the print box the row of keys offers Y");
  check(await printing.$eval('#keys button[data-key="n"]', (b) => !b.hidden), "in the print box the row offers N");
  await tapText(printing, "[N]");
  await showsAfter(printing, ["Enter", "p", "n"], "a tap on [N] in the print box is N");
  check(!(await yesShown()), "back on the page the row of keys offers no Y");
  await tapButton(printing, '#keys button[data-key="p"]');
  await settle(printing);
  await tapButton(printing, '#keys button[data-key="y"]');
  await showsAfter(printing, ["Enter", "p", "n", "p", "y"], "Y from the row prints");
  check(await printing.$eval("#status a", (a) => a.download.startsWith("quire-print-")).catch(() => false),
        "the print job that Y started is offered as a file");
  await printing.close();

  // ---- Two fingers are the browser's: nothing reaches the program, and
  // the page may be zoomed. ----
  const pinching = await phone();
  await settle(pinching);
  const allowed = await pinching.evaluate(() => ({
    touch: getComputedStyle(document.getElementById("stage")).touchAction,
    viewport: document.querySelector('meta[name="viewport"]').content,
  }));
  check(/pinch-zoom|auto|manipulation/.test(allowed.touch) && !/user-scalable\s*=\s*(no|0)|maximum-scale\s*=\s*1(\D|$)/.test(allowed.viewport),
        `the book's area lets the browser pinch-zoom: ${JSON.stringify(allowed)}`);
  const cdp = await pinching.createCDPSession();
  const centre = await cellPoint(pinching, 40, 12);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: centre.x - 40, y: centre.y }, { x: centre.x + 40, y: centre.y }] });
  await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [{ x: centre.x - 90, y: centre.y }, { x: centre.x + 90, y: centre.y }] });
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await showsAfter(pinching, [], "two fingers send the program nothing");
  await pinching.close();

  // ---- Typing with a phone's keyboard. ----
  const typing = await phone();
  await settle(typing);
  await tapText(typing, "The log of the light");
  await settle(typing);
  const inSearch = ["Down", "Enter", "s"];
  await tapButton(typing, '#keys button[data-key="s"]');
  await showsAfter(typing, inSearch, "S from the row opens the search box");
  // A word committed at once, as a phone's keyboard does (insertText).
  await typing.keyboard.sendCharacter("whale");
  await settle(typing);
  await tapButton(typing, '#keys button[data-key="enter"]');
  await showsAfter(typing, [...inSearch, "w", "h", "a", "l", "e", "Enter"], "a word committed whole is searched for whole");
  // A composition, ended by its commit.
  const composing = await typing.createCDPSession();
  await typing.keyboard.press("Escape");
  await settle(typing);
  await tapButton(typing, '#keys button[data-key="s"]');
  await settle(typing);
  await composing.send("Input.imeSetComposition", { text: "lens", selectionStart: 4, selectionEnd: 4 });
  await composing.send("Input.insertText", { text: "lens" });
  await settle(typing);
  await typing.keyboard.press("Enter");
  await showsAfter(typing, [...inSearch, "w", "h", "a", "l", "e", "Enter", "Esc", "s", "l", "e", "n", "s", "Enter"],
                   "a composed word reaches the search box whole");
  // ⌨ gives the terminal's field a new focus each time, which is what
  // brings a phone's keyboard up, even when it has the focus already.
  const focusing = await typing.evaluate(() => {
    const field = window.quire.term.textarea;
    window.quireFocuses = 0;
    field.addEventListener("focus", () => window.quireFocuses++);
    field.focus();
    return document.activeElement === field;
  });
  await tapButton(typing, "#keyboard");
  await tapButton(typing, "#keyboard");
  const focused = await typing.evaluate(() => ({ count: window.quireFocuses, on: document.activeElement === window.quire.term.textarea }));
  check(focusing && focused.on && focused.count === 2, `each tap on the keyboard key focuses the field anew: ${JSON.stringify(focused)}`);
  await typing.close();

  // The keys behind More: digits, T and the colour keys.
  const more = await phone();
  await settle(more);
  check(await more.$eval("#more-keys", (m) => m.hidden), "the keys behind More are hidden at first");
  await tapButton(more, "#more");
  check(await more.$eval("#more-keys", (m) => !m.hidden && m.getBoundingClientRect().height > 0) &&
        await more.$eval("#more", (b) => b.getAttribute("aria-expanded") === "true"),
        "More shows the digits, T and the colour keys");
  await tapText(more, "Welcome aboard");
  await settle(more);
  await tapButton(more, '#more-keys button[data-key="f3"]');
  await showsAfter(more, ["Enter", "F3"], "F3 from the row changes the colours");
  await tapButton(more, '#more-keys button[data-key="f10"]');
  await showsAfter(more, ["Enter", "F3", "F10"], "F10 from the row changes them again");
  await tapButton(more, '#more-keys button[data-key="t"]');
  await tapButton(more, '#keys button[data-key="pgdn"]');
  await showsAfter(more, ["Enter", "F3", "F10", "t", "PgDn"], "T from the row, then PgDn");
  // A digit starts the autoscroll: the page moves on by itself.
  await more.keyboard.press("Escape");
  await settle(more);
  await tapText(more, "The log of the light");
  await settle(more);
  const topRow = () => more.evaluate(() => window.quire.term.buffer.active.getLine(0).translateToString());
  const before = await topRow();
  await tapButton(more, '#more-keys button[data-key="9"]');
  const scrolled = await more.waitForFunction((was) => window.quire.term.buffer.active.getLine(0).translateToString() !== was,
                                              { timeout: 5000 }, before).then(() => true, () => false);
  check(scrolled, "9 from the row starts the autoscroll");
  await more.close();

  // ---- The browser keeps its keys; the reader keeps F1, F3 to F10, Esc
  // and the book's keys; the focus comes back to the book. ----
  const keysPage = await phone();
  await settle(keysPage);
  // Every key's event, and whether it was cancelled once the page had it.
  await keysPage.evaluate(() => {
    window.quireKeyEvents = [];
    window.addEventListener("keydown", (e) => {
      if (!["Control", "Meta", "Shift", "Alt"].includes(e.key)) window.quireKeyEvents.push(e);
    }, { capture: true });
  });
  const keyLog = () => keysPage.evaluate(() => window.quireKeyEvents.map((e) => [e.key, e.ctrlKey || e.metaKey, e.defaultPrevented]));
  await tapText(keysPage, "Welcome aboard");
  await settle(keysPage);
  const inputsBefore = await keysPage.evaluate(() => window.quire.current().host.inputWaits);
  for (const [modifier, key] of [["Control", "f"], ["Control", "p"], ["Control", "r"], ["Control", "l"],
                                 ["Control", "t"], ["Control", "w"], ["Control", "="], ["Control", "-"],
                                 ["Meta", "f"], ["Meta", "p"]]) {
    await keysPage.keyboard.down(modifier);
    await keysPage.keyboard.press(key);
    await keysPage.keyboard.up(modifier);
  }
  await showsAfter(keysPage, ["Enter"], "Ctrl and Cmd with the browser's keys leave the book as it was");
  const log = await keyLog();
  check(log.length === 10 && log.every(([, modified, taken]) => modified && !taken),
        `the browser's keys are left to the browser (not cancelled): ${JSON.stringify(log)}`);
  check(await keysPage.evaluate(() => window.quire.current().host.inputWaits) === inputsBefore,
        "the program was sent nothing for the browser's keys");
  await keysPage.evaluate(() => { window.quireKeyEvents = []; });
  await keysPage.keyboard.press("F3");
  await settle(keysPage);
  await keysPage.keyboard.press("F1");
  await showsAfter(keysPage, ["Enter", "F3", "F1"], "F3 and F1 are the reader's");
  await keysPage.keyboard.press("Escape");
  await showsAfter(keysPage, ["Enter", "F3", "F1", "Esc"], "Esc is the reader's");
  const readerKeys = await keyLog();
  check(readerKeys.length === 3 && readerKeys.every(([, , taken]) => taken),
        `F3, F1 and Esc are taken from the browser: ${JSON.stringify(readerKeys)}`);
  // A picker closed without a file, and a button: the book has the keys.
  const [chooser] = await Promise.all([keysPage.waitForFileChooser(), keysPage.click("#open-zip")]);
  await chooser.cancel();
  await keysPage.waitForFunction(() => document.activeElement === window.quire.term.textarea, { timeout: 5000 })
    .catch(() => {});
  check(await keysPage.evaluate(() => document.activeElement === window.quire.term.textarea),
        "after the picker is cancelled the book has the focus again");
  await keysPage.keyboard.press("PageDown");
  await showsAfter(keysPage, ["Enter", "F3", "F1", "Esc", "PgDn"], "a key after the cancelled picker reaches the book");
  await keysPage.click("#more");
  await keysPage.keyboard.press("PageDown");
  await showsAfter(keysPage, ["Enter", "F3", "F1", "Esc", "PgDn", "PgDn"], "a key after a button of the page reaches the book");
  await keysPage.close();

  // ---- Screen readers: the text in the accessibility tree, the menu as
  // a list with its current entry, each new page announced. ----
  const hearing = await phone();
  await settle(hearing);
  const menuText = async () => hearing.evaluate(() => ({
    items: [...document.querySelectorAll("#reading li")].map((li) => li.textContent),
    current: [...document.querySelectorAll('#reading li[aria-current="true"]')].map((li) => li.textContent),
    said: document.querySelector("#reading [aria-live]").textContent,
  }));
  const nativeMenu = screenText(nativeScreens(ctx.screens, ctx.sample, []).at(-1).map((r) => r.map((c) => ({ ch: c.ch || 0x20 }))));
  let heard = await menuText();
  check(heard.items.length === 16 && heard.items.every((item) => nativeMenu.some((row) => row.includes(item))) &&
        heard.items[11] === "Winter" && heard.items[15] === "QUIT",
        `the menu is a list of the entries the screen shows: ${JSON.stringify(heard.items)}`);
  check(heard.current.join() === "Welcome aboard" && heard.said === "Welcome aboard",
        `the bar's entry is the current one and is said: ${JSON.stringify(heard)}`);
  await hearing.keyboard.press("ArrowDown");
  await settle(hearing);
  await hearing.waitForFunction(() => document.querySelector("#reading [aria-live]").textContent !== "Welcome aboard",
                                { timeout: 2000 }).catch(() => {});
  heard = await menuText();
  check(heard.current.join() === "The log of the light" && heard.said === "The log of the light",
        `after Down the new entry is current and said: ${JSON.stringify({ current: heard.current, said: heard.said })}`);
  const tree = await hearing.accessibility.snapshot({ interestingOnly: false });
  const nodes = [];
  const walk = (node, list) => {
    nodes.push({ role: node.role, name: node.name || "", list });
    for (const c of node.children || []) walk(c, node.role === "list" ? node.name : list);
  };
  walk(tree, null);
  check(nodes.some((n) => n.role === "list" && n.name === "Chapters") &&
        nodes.filter((n) => n.role === "listitem" && n.list === "Chapters").length === 16,
        `the accessibility tree holds the menu as a list of 16 entries: ${JSON.stringify(nodes.filter((n) => n.role.startsWith("list")))}`);
  await hearing.keyboard.press("Enter");
  await settle(hearing);
  await hearing.keyboard.press("PageDown");
  await settle(hearing);
  const page = screenText(nativeScreens(ctx.screens, ctx.sample, ["Down", "Enter", "PgDn"]).at(-1)
    .map((r) => r.map((c) => ({ ch: c.ch || 0x20 })))).map((r) => r.trimEnd());
  await hearing.waitForFunction(() => document.querySelector("#reading [aria-live]").textContent.includes("\n"),
                                { timeout: 2000 }).catch(() => {});
  const said = await hearing.$eval("#reading [aria-live]", (e) => e.textContent);
  check(said === page.slice(0, 24).join("\n"), `the new page is said as its lines: ${JSON.stringify(said.slice(0, 200))}`);
  await hearing.keyboard.press("s");
  await settle(hearing);
  for (const ch of "whale") await hearing.keyboard.press(ch);
  await hearing.keyboard.press("Enter");
  await settle(hearing);
  const hit = screenText(nativeScreens(ctx.screens, ctx.sample, ["Down", "Enter", "PgDn", "s", "w", "h", "a", "l", "e", "Enter"]).at(-1)
    .map((r) => r.map((c) => ({ ch: c.ch || 0x20 })))).find((r) => /whale/i.test(r));
  const saidHit = await hearing.$eval("#reading [aria-live]", (e) => e.textContent);
  check(hit && saidHit === hit.trimEnd(), `a search hit is said as its line: ${JSON.stringify([saidHit, hit])}`);

  // The page's own chrome has no accessibility violation (axe-core); the
  // book's cells keep the book's colours, and are the terminal's.
  const require = createRequire(path.join(ctx.source, "web/package.json"));
  const axeSource = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");
  for (const [label, viewport] of [["phone", PHONE], ["desktop", { width: 1000, height: 700 }]]) {
    const checking = await ctx.open("", { viewport });
    await settle(checking);
    await checking.evaluate(axeSource);
    const result = await checking.evaluate(async () => {
      const r = await window.axe.run({ exclude: [["#terminal"]] }, { resultTypes: ["violations"] });
      return r.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
    });
    check(result.length === 0, `axe-core finds no violation in the page's chrome (${label}): ${result.join("; ")}`);
    await checking.close();
  }
  await hearing.close();
}
