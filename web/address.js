// The page's address follows the reading: `#BOOK` on a book's menu,
// `#BOOK/CHAPTER` in one of its chapters; on a shelf `#SHELF` on its menu,
// `#SHELF/BOOK` on the menu of a book opened from it and
// `#SHELF/BOOK/CHAPTER` in a chapter of that book. Opening a chapter, or a
// shelf's book, is a step in the browser's history, so Back leaves it for
// the menu it was opened from (as Esc does) rather than the page; an
// address that names a chapter or a shelf's book opens it once the menu it
// is on is shown.
"use strict";

window.QuireAddress = (() => {
  let book = null;
  let shelf = false;      // the book is a shelf of books
  let shelfTitle = null;  // the shelf's title box, as its menu shows it
  let shelfBook = null;   // the shelf's book open, by its entry
  let closing = false;    // Back left the shelf's book; the program is closing it
  let entry = null;       // the menu entry under the bar, last seen
  let inChapter = false;
  let leaving = false;    // the program left a step; its history step is being undone
  let wanted = null;      // what the address named when the page loaded: {book, names}
  let send = () => {};

  const encode = (text) => encodeURIComponent(text).replace(/%20/g, "+");
  const decode = (text) => decodeURIComponent(text.replace(/\+/g, "%20"));

  // The names in the address: the book's, then what was open in it.
  function fromAddress() {
    const hash = location.hash.slice(1);
    if (!hash) return null;
    const [first, ...names] = hash.split("/").map(decode);
    return { book: first, names };
  }

  function here() {
    const at = `${location.pathname}${location.search}#${encode(book)}`;
    return shelfBook === null ? at : `${at}/${encode(shelfBook)}`;
  }

  // The history step the program has just left, undone.
  function undoStep(kind) {
    if (history.state && history.state[kind]) {
      leaving = true;
      history.back();
    }
  }

  // sendKeys(list): keys for the program, each read when it next waits.
  function attach(sendKeys) {
    send = sendKeys;
    const named = fromAddress();
    if (named && named.names.length) wanted = named;
    window.addEventListener("popstate", (e) => {
      if (leaving) {
        leaving = false;
        return;
      }
      const state = e.state || {};
      // Back from a chapter, or from a shelf's book: it is closed, as Esc closes it.
      if (inChapter && !state.quireChapter) {
        inChapter = false;
        send(["\x1b"]);
      } else if (shelfBook !== null && !inChapter && !state.quireShelfBook) {
        shelfBook = null;
        closing = true;
        send(["\x1b"]);
      }
    });
  }

  // asShelf: the book is a shelf of books.
  function bookOpened(name, asShelf = false) {
    if (wanted && wanted.book !== name) wanted = null;
    book = name;
    shelf = asShelf;
    shelfTitle = null;
    shelfBook = null;
    closing = false;
    entry = null;
    inChapter = false;
    history.replaceState(null, "", here());
  }

  // The bar moved to the entry named, and Enter; false when the menu has none.
  function choose(menu, name) {
    const target = menu.entries.findIndex((e) => e.text === name);
    if (target < 0) return false;
    const steps = target - menu.bar;
    send([...Array(Math.abs(steps)).fill(steps > 0 ? "\x1b[B" : "\x1b[A"), "\r"]);
    return true;
  }

  // A shelf's own menu, known by its title box (the same on each of its
  // pages), or a menu of a book opened from it.
  function shelfMenuShown(menu, title) {
    if (shelfTitle === null) shelfTitle = title;
    if (title !== shelfTitle) {
      if (shelfBook !== null || closing || entry === null) return false;
      shelfBook = entry;
      history.pushState({ quireShelfBook: shelfBook }, "", here());
      return false;
    }
    closing = false;
    if (shelfBook !== null) {
      shelfBook = null;
      wanted = null;
      undoStep("quireShelfBook");
    }
    entry = menu.entries[menu.bar].text;
    // The book the address named; its chapter waits for the book's menu.
    if (wanted && !wanted.chosen) {
      const [name, ...rest] = wanted.names;
      wanted = choose(menu, name) && rest.length ? { book: wanted.book, names: rest, chosen: true } : null;
    }
    return true;
  }

  // Each new screen: {kind, menu} as QuireScreen.describe has it, and the
  // screen's rows above the menu.
  function screenShown({ kind, menu }, title = "") {
    if (book === null) return;
    if (kind === "menu") {
      if (shelf && shelfMenuShown(menu, title)) return;
      entry = menu.entries[menu.bar].text;
      if (inChapter) {
        inChapter = false;
        undoStep("quireChapter");
      }
      if (wanted) {
        choose(menu, wanted.names[0]);
        wanted = null;
      }
    } else if (kind === "page" && entry && !inChapter && (!shelf || shelfBook !== null)) {
      inChapter = true;
      history.pushState({ quireChapter: entry }, "", `${here()}/${encode(entry)}`);
    }
  }

  return { attach, bookOpened, screenShown };
})();
