// Touch on the book's area: a tap does what it shows, a swipe pages, two
// fingers are the browser's (pinch to zoom, then pan).
//
// A tap on a key name in brackets ("[Y]", "[F1]") is that key. On a menu a
// tap on an entry moves the bar there and opens it, as the keys would; on a
// chapter's page a tap on its left or right third pages back or forward;
// on a box it is a click, which the box takes as its answer.
"use strict";

window.QuireTouch = (() => {
  const SWIPE_PX = 30;
  // What the terminal sends for the keys a tap or swipe stands for.
  const KEYS = {
    ESC: "\x1b", ENTER: "\r", UP: "\x1b[A", DOWN: "\x1b[B", RIGHT: "\x1b[C", LEFT: "\x1b[D",
    "PG UP": "\x1b[5~", "PG DN": "\x1b[6~", PGUP: "\x1b[5~", PGDN: "\x1b[6~", HOME: "\x1b[H", END: "\x1b[F",
    F1: "\x1bOP", F2: "\x1bOQ", F3: "\x1bOR", F4: "\x1bOS", F5: "\x1b[15~", F6: "\x1b[17~", F7: "\x1b[18~",
    F8: "\x1b[19~", F9: "\x1b[20~", F10: "\x1b[21~",
  };

  // The bytes of a key named on the screen, or null for a name that is no
  // key (a single letter or digit is typed as itself).
  function keyBytes(name) {
    const upper = name.trim().toUpperCase();
    if (KEYS[upper]) return KEYS[upper];
    return /^[A-Z0-9]$/.test(upper) ? upper.toLowerCase() : null;
  }

  // What a tap on the 0-based cell (x, y) sends: a list of keys, each to
  // be read when the program next waits. `third` is -1, 0 or 1 for the
  // part of the screen's width the tap fell in.
  function tapKeys(screen, x, y, third) {
    const named = QuireScreen.bracketedKeyAt(screen, x, y);
    const bytes = named && keyBytes(named);
    if (bytes) return [bytes];
    const { kind, menu } = QuireScreen.describe(screen);
    if (kind === "menu") {
      const target = QuireScreen.entryAt(menu, x, y);
      if (target < 0) return [];
      const steps = target - menu.bar;
      return [...Array(Math.abs(steps)).fill(steps > 0 ? KEYS.DOWN : KEYS.UP), KEYS.ENTER];
    }
    if (kind === "page") return third < 0 ? [KEYS.PGUP] : third > 0 ? [KEYS.PGDN] : [];
    const click = `\x1b[<0;${x + 1};${y + 1}M\x1b[<0;${x + 1};${y + 1}m`;
    return [click];
  }

  // area: the element touches are read on; screenBox(): the terminal's
  // screen rectangle; cellAt(x, y): its 1-based cell under a point or
  // null; sendKeys(list): keys for the program, one each time it waits.
  function attach({ area, term, screenBox, cellAt, sendKeys }) {
    let start = null;
    area.addEventListener("touchstart", (e) => {
      // A second finger makes it the browser's gesture.
      if (e.touches.length !== 1) {
        start = null;
        return;
      }
      const t = e.touches[0];
      start = { x: t.clientX, y: t.clientY };
    }, { passive: true });
    area.addEventListener("touchend", (e) => {
      if (!start || e.touches.length) return;
      const t = e.changedTouches[0];
      const dx = t.clientX - start.x;
      const dy = t.clientY - start.y;
      start = null;
      // Pinched larger, or larger than the room (A+), the page pans.
      const zoomed = (window.visualViewport && window.visualViewport.scale > 1.01) ||
        area.scrollHeight > area.clientHeight + 1 || area.scrollWidth > area.clientWidth + 1;
      // No click for the terminal's mouse reports after the touch.
      if (e.cancelable) e.preventDefault();
      if (Math.abs(dy) >= SWIPE_PX || Math.abs(dx) >= SWIPE_PX) {
        // Zoomed in, a swipe pans the zoomed page; otherwise the page of
        // the book follows the finger: up shows what comes next.
        if (!zoomed && Math.abs(dy) > Math.abs(dx)) sendKeys([dy < 0 ? KEYS.PGDN : KEYS.PGUP]);
        return;
      }
      const box = screenBox();
      if (!term() || !box) return;
      const third = Math.floor(((t.clientX - box.left) / box.width) * 3) - 1;
      const cell = cellAt(t.clientX, t.clientY);
      const screen = QuireScreen.read(term());
      if (cell) sendKeys(tapKeys(screen, cell.column - 1, cell.row - 1, third));
      else if (QuireScreen.describe(screen).kind === "page" && third !== 0) sendKeys([third < 0 ? KEYS.PGUP : KEYS.PGDN]);
    }, { passive: false });
    area.addEventListener("touchcancel", () => { start = null; });
  }

  return { attach, tapKeys, keyBytes };
})();
