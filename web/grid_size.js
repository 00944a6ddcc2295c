// The grid a screen fitted to the window would have: as many columns as
// leave each row at least MIN_ROW_PX CSS pixels high (about 40 on a phone
// held upright, 80 on its side), never more than the book's 80 nor fewer
// than the program's smallest fitted screen (40 x 12), and the rows that
// fill the height once the columns fill the width. The program asks for
// it through Module.quireGridSize.
"use strict";

window.QuireGrid = (() => {
  const MIN_ROW_PX = 16;
  const MAX_COLUMNS = 80;
  const MIN_COLUMNS = 40;
  const MIN_ROWS = 12;

  // width, height: the room in CSS px; aspect: a cell's width over its
  // height in the terminal's font.
  function wanted(width, height, aspect) {
    const widest = Math.max(MIN_ROW_PX, width / (MAX_COLUMNS * aspect));
    const columns = Math.max(MIN_COLUMNS, Math.min(MAX_COLUMNS, Math.floor(width / (widest * aspect))));
    const rowPx = width / (columns * aspect);
    const rows = Math.max(MIN_ROWS, Math.floor(height / rowPx));
    return [columns, rows];
  }

  return { wanted, MIN_ROW_PX };
})();
