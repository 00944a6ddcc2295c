// What the screen in front of the reader is, read back from the browser
// terminal's cells: a menu (its entries and the bar's place), a chapter's
// page, a box, and the key names in brackets a screen offers ("[Y]",
// "[F1]"). Taps, the row of keys and the text for screen readers all ask
// this one reading.
//
// The program rests its hidden cursor where a reader should look (the web
// build always asks it to): on the bar's entry in a menu, at the first
// cell of a page, inside a box's frame.
"use strict";

window.QuireScreen = (() => {
  // Box drawing: the strokes a frame's or divider's side is drawn with.
  const VERTICAL = new Set([0x2502, 0x2551, 0x2503, 0x2506, 0x250a]);

  // The cells of the terminal's screen: glyph text, paper colour, and the
  // cursor's cell (0-based).
  function read(term) {
    const buffer = term.buffer.active;
    const cell = buffer.getNullCell();
    const columns = term.cols;
    const rows = term.rows;
    const text = [];
    const paper = [];
    for (let y = 0; y < rows; y++) {
      const line = buffer.getLine(buffer.viewportY + y);
      const glyphs = [];
      const papers = [];
      for (let x = 0; x < columns; x++) {
        if (line) line.getCell(x, cell);
        const chars = line ? cell.getChars() : "";
        glyphs.push(chars ? chars.codePointAt(0) : 0x20);
        papers.push(!line || cell.isBgDefault() ? -1 : cell.getBgColor());
      }
      text.push(glyphs);
      paper.push(papers);
    }
    return { columns, rows, text, paper, cursor: { x: buffer.cursorX, y: buffer.cursorY } };
  }

  function rowText(screen, y) {
    return String.fromCodePoint(...screen.text[y]);
  }

  const vertical = (screen, x, y) => x >= 0 && x < screen.columns && VERTICAL.has(screen.text[y][x]);

  // The menu whose bar holds the cursor, or null: its frame's top and
  // bottom rows, the sides and dividers (columns), and the entries as
  // {x, y, text} in the order Down walks them, with the bar's index.
  function menuAt(screen) {
    const { x: cx, y: cy } = screen.cursor;
    const side = cx - 2;
    if (cy <= 0 || cy >= screen.rows - 1 || !vertical(screen, side, cy)) return null;
    const barPaper = screen.paper[cy][cx];
    // The bar covers the blank before its entry and differs from the box.
    if (screen.paper[cy][cx - 1] !== barPaper || screen.paper[cy][side] === barPaper) return null;
    let top = cy;
    while (top > 0 && vertical(screen, side, top)) top--;
    let bottom = cy;
    while (bottom < screen.rows - 1 && vertical(screen, side, bottom)) bottom++;
    const framePaper = screen.paper[cy][side];
    const inBox = (x) => screen.paper[cy][x] === framePaper || screen.paper[cy][x] === barPaper;
    // Every side that runs the menu's whole height, from the box's left
    // edge to its right.
    const runsDown = (x) => {
      for (let y = top + 1; y < bottom; y++) if (!vertical(screen, x, y)) return false;
      return true;
    };
    let left = side;
    while (left > 0 && inBox(left - 1)) left--;
    let right = side;
    while (right < screen.columns - 1 && inBox(right + 1)) right++;
    const sides = [];
    for (let x = left; x <= right; x++) if (vertical(screen, x, cy) && runsDown(x)) sides.push(x);
    if (sides.length < 2) return null;
    const entries = [];
    let bar = -1;
    for (let c = 0; c + 1 < sides.length; c++) {
      for (let y = top + 1; y < bottom; y++) {
        const x = sides[c] + 2;
        if (x === cx && y === cy) bar = entries.length;
        entries.push({ x, y, column: c, text: String.fromCodePoint(...screen.text[y].slice(x, sides[c + 1])).trim() });
      }
    }
    if (bar < 0) return null;
    return { top, bottom, sides, entries, bar };
  }

  // The menu entry under a cell, as an index into menu.entries, or -1.
  function entryAt(menu, x, y) {
    if (y <= menu.top || y >= menu.bottom) return -1;
    for (let c = 0; c + 1 < menu.sides.length; c++) {
      if (x > menu.sides[c] && x < menu.sides[c + 1]) {
        const index = c * (menu.bottom - menu.top - 1) + (y - menu.top - 1);
        return menu.entries[index].text ? index : -1;
      }
    }
    return -1;
  }

  // The key name in brackets around a cell ("Y", "F1", "Esc", "Pg Dn"), or
  // null.
  function bracketedKeyAt(screen, x, y) {
    const line = rowText(screen, y);
    const open = line.lastIndexOf("[", x);
    if (open < 0) return null;
    const close = line.indexOf("]", open);
    if (close < x || close - open > 8) return null;
    const name = line.slice(open + 1, close);
    return name.includes("[") ? null : name;
  }

  // Every bracketed key name on the screen, upper-cased.
  function bracketedKeys(screen) {
    const names = new Set();
    for (let y = 0; y < screen.rows; y++) {
      for (const m of rowText(screen, y).matchAll(/\[([^\][]{1,7})\]/g)) names.add(m[1].toUpperCase());
    }
    return names;
  }

  // What kind of screen is in front: "menu", "page" (a chapter's page, the
  // cursor resting at its first column), or "box" for anything else.
  function describe(screen) {
    const menu = menuAt(screen);
    if (menu) return { kind: "menu", menu };
    if (screen.cursor.x === 0 && screen.cursor.y < screen.rows - 1) return { kind: "page", menu: null };
    return { kind: "box", menu: null };
  }

  return { read, rowText, menuAt, entryAt, bracketedKeyAt, bracketedKeys, describe };
})();
