// The page's address follows the reading: `#BOOK` on a book's menu,
// `#BOOK/CHAPTER` in one of its chapters. Opening a chapter is a step in
// the browser's history, so Back leaves the chapter for the menu (as Esc
// does) rather than the page; an address that names a chapter opens it
// once the book's menu is shown.
"use strict";

window.QuireAddress = (() => {
  let book = null;
  let entry = null;      // the menu entry under the bar, last seen
  let inChapter = false;
  let leaving = false;   // the program left the chapter; its history step is being undone
  let wanted = null;     // a chapter the address named when the page loaded
  let send = () => {};

  const encode = (text) => encodeURIComponent(text).replace(/%20/g, "+");
  const decode = (text) => decodeURIComponent(text.replace(/\+/g, "%20"));

  function fromAddress() {
    const hash = location.hash.slice(1);
    if (!hash) return null;
    const slash = hash.indexOf("/");
    return slash < 0 ? { book: decode(hash), chapter: null }
                     : { book: decode(hash.slice(0, slash)), chapter: decode(hash.slice(slash + 1)) };
  }

  function here() {
    return `${location.pathname}${location.search}#${encode(book)}`;
  }

  // sendKeys(list): keys for the program, each read when it next waits.
  function attach(sendKeys) {
    send = sendKeys;
    const named = fromAddress();
    if (named && named.chapter) wanted = named;
    window.addEventListener("popstate", (e) => {
      if (leaving) {
        leaving = false;
        return;
      }
      // Back from a chapter: the chapter is closed, as Esc closes it.
      if (inChapter && !(e.state && e.state.quireChapter)) {
        inChapter = false;
        send(["\x1b"]);
      }
    });
  }

  function bookOpened(name) {
    if (wanted && wanted.book !== name) wanted = null;
    book = name;
    entry = null;
    inChapter = false;
    history.replaceState(null, "", here());
  }

  // Each new screen: {kind, menu} as QuireScreen.describe has it.
  function screenShown({ kind, menu }) {
    if (book === null) return;
    if (kind === "menu") {
      entry = menu.entries[menu.bar].text;
      if (inChapter) {
        inChapter = false;
        if (history.state && history.state.quireChapter) {
          leaving = true;
          history.back();
        }
      }
      if (wanted) {
        const target = menu.entries.findIndex((e) => e.text === wanted.chapter);
        wanted = null;
        if (target >= 0) {
          const steps = target - menu.bar;
          send([...Array(Math.abs(steps)).fill(steps > 0 ? "\x1b[B" : "\x1b[A"), "\r"]);
        }
      }
    } else if (kind === "page" && entry && !inChapter) {
      inChapter = true;
      history.pushState({ quireChapter: entry }, "", `${here()}/${encode(entry)}`);
    }
  }

  return { attach, bookOpened, screenShown };
})();
