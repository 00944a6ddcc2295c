// The screen as text for screen readers. The terminal's rows are drawn
// for the eye and hidden from assistive technology; this region, hidden
// from the eye, holds what they show: a menu as a list with the bar's entry
// marked current, a page as its lines. What the reader's attention is on
// (the bar's entry, the page, a search hit, a box) is announced when it
// changes.
"use strict";

window.QuireReadingText = (() => {
  function lines(screen, from, to) {
    const out = [];
    for (let y = from; y < to; y++) out.push(QuireScreen.rowText(screen, y).replace(/\s+$/, ""));
    return out;
  }

  // The box around the cursor: the rows from the cursor's up to the
  // frame, without the frame's strokes.
  function boxText(screen) {
    const text = lines(screen, 0, screen.rows).map((l) => l.replace(/[\u2500-\u257f\u2580-\u259f]/g, " ").trim());
    let from = screen.cursor.y;
    while (from > 0 && text[from - 1]) from--;
    let to = screen.cursor.y;
    while (to < screen.rows && text[to]) to++;
    return text.slice(from, to).filter(Boolean);
  }

  // What is said now, and the whole screen's structure, for a screen.
  function render(screen) {
    const { kind, menu } = QuireScreen.describe(screen);
    if (kind === "menu") {
      const entries = menu.entries.filter((e) => e.text);
      const current = menu.entries[menu.bar].text;
      return { kind, focus: current, items: entries.map((e) => ({ text: e.text, current: e.text === current })) };
    }
    if (kind === "page") {
      const page = lines(screen, 0, screen.rows);
      const at = screen.cursor.y;
      // A search hit rests the cursor on its row; a page on its first.
      const focus = at > 0 ? page[at] : page.slice(0, screen.rows - 1).join("\n");
      return { kind, focus, lines: page };
    }
    const box = boxText(screen);
    return { kind, focus: box.join("\n"), lines: lines(screen, 0, screen.rows) };
  }

  function attach(region) {
    const said = region.querySelector("[aria-live]");
    const whole = region.querySelector(".screen");
    let last = { focus: null, whole: null };
    return {
      update(screen) {
        const r = render(screen);
        const wholeKey = JSON.stringify([r.kind, r.items || r.lines]);
        if (wholeKey !== last.whole) {
          if (r.kind === "menu") {
            const list = document.createElement("ul");
            list.setAttribute("aria-label", "Chapters");
            for (const item of r.items) {
              const li = document.createElement("li");
              li.textContent = item.text;
              if (item.current) li.setAttribute("aria-current", "true");
              list.append(li);
            }
            whole.replaceChildren(list);
          } else {
            const pre = document.createElement("pre");
            pre.textContent = r.lines.join("\n");
            whole.replaceChildren(pre);
          }
          last.whole = wholeKey;
        }
        if (r.focus !== last.focus) {
          said.textContent = r.focus;
          last.focus = r.focus;
        }
      },
    };
  }

  return { attach, render };
})();
