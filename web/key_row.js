// The keyboard around the book: the row of keys under it for touch
// screens, offering what the screen in front asks for, the phone's own
// keyboard summoned by ⌨, and the browser's keys left to the browser.
"use strict";

window.QuireKeyRow = (() => {
  // What each key of the row sends: what the terminal itself sends for it.
  const KEY_BYTES = {
    esc: "\x1b", enter: "\r", left: "\x1b[D", up: "\x1b[A", down: "\x1b[B", right: "\x1b[C",
    pgup: "\x1b[5~", pgdn: "\x1b[6~", home: "\x1b[H", end: "\x1b[F", f1: "\x1bOP",
    f3: "\x1bOR", f4: "\x1bOS", f5: "\x1b[15~", f6: "\x1b[17~", f7: "\x1b[18~", f8: "\x1b[19~", f9: "\x1b[20~",
    f10: "\x1b[21~",
  };
  // With Ctrl or Cmd these are the browser's: find, print, reload, the
  // address, a new tab, closing it, and zoom.
  const BROWSER_KEYS = new Set(["f", "p", "r", "l", "t", "w", "+", "=", "-", "_", "0"]);

  function isBrowserKey(e) {
    return (e.ctrlKey || e.metaKey) && !e.altKey && BROWSER_KEYS.has(e.key.toLowerCase());
  }

  function bytesFor(name) {
    return KEY_BYTES[name] || (name.length === 1 ? name : null);
  }

  // row: the #keys element; more: the panel behind "More"; press(bytes):
  // a key for the program; input(): the terminal's text field.
  function attach({ row, more, moreButton, keyboardButton, press, input }) {
    for (const button of document.querySelectorAll("#keys button[data-key], #more-keys button[data-key]")) {
      // A press takes no focus, which would bring up a phone's keyboard.
      button.addEventListener("pointerdown", (e) => {
        e.preventDefault();
        press(bytesFor(button.dataset.key));
      });
      // Keyboard and assistive activation, which comes without a pointer.
      button.addEventListener("click", (e) => {
        if (e.detail === 0) press(bytesFor(button.dataset.key));
      });
    }
    moreButton.addEventListener("pointerdown", (e) => e.preventDefault());
    moreButton.addEventListener("click", () => {
      more.hidden = !more.hidden;
      moreButton.setAttribute("aria-expanded", String(!more.hidden));
    });
    // The field may have the focus already, with the keyboard put away:
    // it comes up again only for a new focus.
    keyboardButton.addEventListener("pointerdown", (e) => e.preventDefault());
    keyboardButton.addEventListener("click", () => {
      const field = input();
      if (!field) return;
      field.blur();
      field.focus();
    });
    return {
      // The keys the screen asks for (its bracketed names) are shown,
      // the others of the kind are not.
      offer(asked) {
        for (const button of row.querySelectorAll("button[data-asks]")) {
          button.hidden = !asked.has(button.dataset.asks);
        }
      },
    };
  }

  return { attach, isBrowserKey, bytesFor };
})();
