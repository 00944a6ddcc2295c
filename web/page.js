// The page around the program: the browser terminal, the book to read, the
// reader's keys, taps and swipes, sound, and print jobs to save.
//
// The page runs this before the browser terminal's own script, so that the
// program is started while the terminal is still being built: what the
// program writes meanwhile is kept and drawn once the terminal is there.
"use strict";

(() => {
  // The text-mode palette, in the terminal's (ANSI) colour order.
  const VGA_THEME = {
    background: "#000000", foreground: "#aaaaaa", cursor: "#aaaaaa", cursorAccent: "#000000",
    black: "#000000", red: "#aa0000", green: "#00aa00", yellow: "#aa5500",
    blue: "#0000aa", magenta: "#aa00aa", cyan: "#00aaaa", white: "#aaaaaa",
    brightBlack: "#555555", brightRed: "#ff5555", brightGreen: "#55ff55", brightYellow: "#ffff55",
    brightBlue: "#5555ff", brightMagenta: "#ff55ff", brightCyan: "#55ffff", brightWhite: "#ffffff",
  };
  const COLUMNS = 80;
  const ROWS = 25;
  const SAMPLE_DIR = "/books/sample";
  const STATE_DIR = "/state";
  const settings = QuireKeep.settings();
  const AUDIO_BLOCK = 1024;

  const statusLine = document.getElementById("status");
  const stage = document.getElementById("stage");

  // ---- The browser terminal, built once its script has run. ----

  let term = null;
  let earlyWrites = [];  // [bytes, done] written before the terminal was there

  function termWrite(bytes, done) {
    if (term) term.write(bytes, done);
    else earlyWrites.push([bytes, done]);
  }

  // The page's policy lets no inline style in: neither a <style> element's
  // text nor a style attribute. The browser terminal writes both (its
  // theme, its cell sizes, a cell's own colours), so both are routed
  // through the CSS object model, which the policy leaves to the page's
  // scripts: a <style> element becomes an inert stand-in whose text fills
  // a stylesheet the page builds, and a style attribute becomes the
  // element's style declarations.
  function keepStylesWithinPolicy() {
    const createElement = document.createElement.bind(document);
    document.createElement = (name, options) => {
      if (String(name).toLowerCase() !== "style") return createElement(name, options);
      const sheet = new CSSStyleSheet();
      document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
      const standIn = createElement("template");
      let text = "";
      Object.defineProperty(standIn, "textContent", {
        get: () => text,
        set: (css) => { text = String(css); sheet.replaceSync(text); },
      });
      standIn.remove = () => {
        document.adoptedStyleSheets = document.adoptedStyleSheets.filter((s) => s !== sheet);
        Element.prototype.remove.call(standIn);
      };
      return standIn;
    };
    const setAttribute = Element.prototype.setAttribute;
    Element.prototype.setAttribute = function (name, value) {
      if (String(name).toLowerCase() === "style") this.style.cssText = String(value);
      else setAttribute.call(this, name, value);
    };
  }

  function buildTerminal() {
    keepStylesWithinPolicy();
    term = new Terminal({
      cols: COLUMNS, rows: ROWS, scrollback: 0, theme: VGA_THEME,
      fontFamily: '"DejaVu Sans Mono", Menlo, Consolas, "Liberation Mono", monospace',
      fontSize: 16, lineHeight: 1, letterSpacing: 0, cursorStyle: "underline", cursorBlink: true,
      drawBoldTextInBrightColors: false, minimumContrastRatio: 1, allowTransparency: false,
      customGlyphs: true, macOptionIsMeta: true, allowProposedApi: true,
    });
    // Characters as wide as the program takes them (Unicode 15's widths,
    // a character and its marks one cell, a flag one unit): the addon
    // makes those the terminal's widths as it is loaded.
    term.loadAddon(new UnicodeGraphemesAddon.UnicodeGraphemesAddon());
    term.open(document.getElementById("terminal"));
    // The rows are the book's screen drawn for the eye, in the book's own
    // colours; its text is read from the region beside it.
    term.element.querySelector(".xterm-rows").inert = true;
    measureCell();
    term.attachCustomKeyEventHandler((e) => !QuireKeyRow.isBrowserKey(e));
    term.onData(typed);
    term.onBell(bell);
    term.onWriteParsed(screenChanged);
    fitTerminal();
    // The on-screen keyboard resizes the page too (interactive-widget).
    new ResizeObserver(roomChanged).observe(stage);
    for (const [bytes, done] of earlyWrites) term.write(bytes, done);
    earlyWrites = [];
    term.focus();
  }

  function showStatus(text, problem = false) {
    statusLine.textContent = text;
    statusLine.classList.toggle("problem", problem);
  }

  // ---- The terminal: the book's 80 x 25, or the grid of a screen fitted
  // to the room, each as large as the window allows. ----

  // A cell's width over its height in the terminal's font, measured once
  // at one size so that the grid asked for does not move with the
  // rounding of each font size's cells. Until the terminal is there, the
  // usual monospace shape.
  let cellAspect = 0.6;
  function measureCell() {
    const box = term.element.querySelector(".xterm-screen").getBoundingClientRect();
    if (box.width && box.height) cellAspect = (box.width / term.cols) / (box.height / term.rows);
  }

  // A book's screens are its 80 x 25, zoomed by the text size; a text
  // file's are fitted to the grid, which the text size sets.
  const bookGrid = () => !(current && current.host.fitted);

  // The program's screen has this size now: the terminal takes it and the
  // font is fitted to it again.
  function showGrid(columns, rows) {
    if (!term) return;
    if (term.cols !== columns || term.rows !== rows) term.resize(columns, rows);
    fitTerminal();
  }

  // The room changed (a rotation, the on-screen keyboard, a window
  // resize, the text size): the font is fitted again, and a program whose
  // screen fits the grid is told when the grid it would get has changed.
  let gridAsked = "";  // the grid the program was last given, as "CxR"
  function roomChanged() {
    fitTerminal();
    const grid = gridSize().join("x");
    if (!gridAsked || grid === gridAsked || !current) return;
    gridAsked = grid;
    current.host.resized = true;
    if (current.host.wake) current.host.wake();
  }

  // The reader's text size (A- and A+) scales the book's 80 x 25 screen;
  // larger than the window, the book's area scrolls. A fitted screen's grid
  // has fewer, larger cells instead, and always fills the room.
  let lastFitting = "";  // the room and grid the font was last fitted to
  function fitTerminal() {
    if (!term) return;
    const screen = term.element.querySelector(".xterm-screen");
    if (!screen) return;
    const box = stage.getBoundingClientRect();
    const book = bookGrid();
    const scale = book ? settings.textScale : 1;
    document.documentElement.classList.toggle("fitted", !book);
    stage.classList.toggle("zoomed", book && settings.textScale > 1);
    const room = { width: box.width * scale, height: box.height * scale };
    const shown = screen.getBoundingClientRect();
    if (shown.width === 0) return;
    // Each size tried lays the page out again: only a new room or grid is
    // fitted afresh, starting from the present size scaled to the room.
    const fitting = `${room.width}x${room.height} ${term.cols}x${term.rows} ${book}`;
    if (fitting === lastFitting) return;
    lastFitting = fitting;
    // The largest size, in quarter pixels, whose cells (rounded to the
    // device's pixels by the terminal) still fit.
    const fits = (size) => {
      term.options.fontSize = size / 4;
      const now = screen.getBoundingClientRect();
      return now.width <= room.width && now.height <= room.height;
    };
    const least = 16;  // 4 px
    const most = 4 * 200;
    const scaled = 4 * term.options.fontSize * Math.min(room.width / shown.width, room.height / shown.height);
    let size = Math.min(most, Math.max(least, Math.floor(scaled)));
    if (fits(size)) {
      while (size < most && fits(size + 1)) size++;
    } else {
      while (size > least && !fits(size - 1)) size--;
      size = Math.max(least, size - 1);
    }
    if (term.options.fontSize !== size / 4) term.options.fontSize = size / 4;
  }
  // ---- The program: one instance per book opened. ----

  let current = null;  // {module, host}

  // What the program calls: see src/console/web/web_host.h.
  function makeHost(onEnded) {
    const encoder = new TextEncoder();
    const host = {
      alive: true, module: null, queue: [], later: [], wake: null, waiting: false,
      writes: 0, writesPending: 0, inputWaits: 0, finished: false, fitted: false, resized: false,
      write(bytes) {
        if (!host.alive) return;
        host.writes++;
        host.writesPending++;
        termWrite(bytes, () => host.writesPending--);
      },
      // The program's screen changed its size: the terminal follows once
      // what was written before is drawn.
      resize(columns, rows) {
        if (host.alive) termWrite("", () => { if (host.alive) showGrid(columns, rows); });
      },
      // Whether the screens to come fit the grid (a text file's, an EPUB
      // book's, also one opened from a shelf) or are the book's 80 x 25.
      fitsGrid() {
        host.fitted = true;
        fitTerminal();
      },
      keepsBookGrid() {
        host.fitted = false;
        fitTerminal();
      },
      takeResize() {
        const resized = host.resized;
        host.resized = false;
        return resized;
      },
      read(view) {
        let n = 0;
        while (host.queue.length && n < view.length) {
          const chunk = host.queue[0];
          const take = Math.min(chunk.length, view.length - n);
          view.set(chunk.subarray(0, take), n);
          n += take;
          if (take === chunk.length) host.queue.shift();
          else host.queue[0] = chunk.subarray(take);
        }
        return n;
      },
      // A pause ends on time, or in the first animation frame that begins
      // after its end if that comes first: after a key the browser runs no
      // timer until it has drawn a frame, and a screen the program writes
      // only then would wait for the frame after. Waking in a frame, what
      // the program writes is drawn in that frame, since the terminal's
      // drawing is asked for ahead of each frame, to run after the wake.
      sleep(ms) {
        return new Promise((resolve) => {
          const due = performance.now() + ms;
          const timer = setTimeout(done, ms);
          let wake = requestAnimationFrame(inFrame);
          if (term) term.refresh(0, 0);
          let draw = requestAnimationFrame(drawNext);
          function inFrame() {
            if (performance.now() >= due) done();
            else wake = requestAnimationFrame(inFrame);
          }
          // After the terminal has drawn this frame: its drawing in the next.
          function drawNext() {
            if (term) term.refresh(0, 0);
            draw = requestAnimationFrame(drawNext);
          }
          function done() {
            clearTimeout(timer);
            cancelAnimationFrame(wake);
            cancelAnimationFrame(draw);
            resolve();
          }
        });
      },
      waitInput(timeoutMs) {
        // A program that was replaced by another book sleeps for ever.
        if (!host.alive) return new Promise(() => {});
        keepStateSoon(host);
        // Keys meant one at a time: the next goes in each time the program
        // waits, since a screen drops keys typed before it reads one.
        if (!host.queue.length && host.later.length) host.queue.push(encoder.encode(host.later.shift()));
        if (host.queue.length) return Promise.resolve();
        host.inputWaits++;
        return new Promise((resolve) => {
          host.waiting = true;
          const timer = timeoutMs >= 0 ? setTimeout(done, timeoutMs) : 0;
          function done() {
            clearTimeout(timer);
            host.wake = null;
            host.waiting = false;
            resolve();
          }
          host.wake = done;
        });
      },
      input(text) {
        if (!host.alive) return;
        host.queue.push(encoder.encode(text));
        if (host.wake) host.wake();
      },
      // Keys for the program to read in turn, each when it next waits.
      inputInTurn(keys) {
        if (!host.alive || !keys.length) return;
        host.later.push(...keys);
        if (host.waiting && !host.queue.length && host.wake) {
          host.queue.push(encoder.encode(host.later.shift()));
          host.wake();
        }
      },
      printJob(path) {
        offerPrintJob(host.module.FS.readFile(path));
      },
      ended(code) {
        host.finished = true;
        host.alive = false;
        onEnded(code);
      },
      // A shelf's archives, read for the program.
      ...QuireZip.memberReader((path) => host.module.FS.readFile(path)),
    };
    return host;
  }

  // The arguments the program is started with: the book's path and the
  // settings the reader turned on; the reading state put back first.
  async function programArguments(FS, path) {
    const args = [path];
    if (!settings.keep || !(settings.resume || settings.bookmarks)) return args;
    FS.mkdirTree(STATE_DIR);
    for (const [file, bytes] of Object.entries(await QuireKeep.stateFiles())) FS.writeFile(`${STATE_DIR}/${file}`, bytes);
    if (settings.resume) args.push("--resume");
    if (settings.bookmarks) args.push("--bookmarks");
    args.push("--state", STATE_DIR);
    return args;
  }

  // A name that can be a directory's in the program's file system.
  const safeName = (name) => name.replace(/[^\w.\- ]+/g, "_").replace(/^\.+/, "_") || "book";

  // Starts the program on a book: {name, files: [{path, bytes}] relative
  // to the book's directory, text: a single text file}, or, for null, the
  // sample book built in.
  async function startBook(book) {
    const started = performance.now();
    if (current) current.host.alive = false;
    const host = makeHost((code) => bookClosed(code, book, host.lastError));
    const compiled = await window.quireWasm;  // compiled once (index.html), instantiated for every book
    const module = await createQuire({
      quireHost: host,
      noInitialRun: true,
      locateFile: (file) => file,
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance));
        return {};
      },
      print: (text) => console.log(text),
      printErr: (text) => {
        host.lastError = text;  // why the program ended, if it did not end well
        console.warn(text);
      },
      quireGridSize: () => {
        const grid = gridSize();
        gridAsked = grid.join("x");
        return grid;
      },
    });
    host.module = module;
    gridAsked = "";
    let path = SAMPLE_DIR;
    if (book) {
      // Each book under its own name: the reading state knows it by its path.
      const dir = `/books/user/${safeName(book.name)}`;
      writeBook(module.FS, dir, book.files);
      path = book.text ? `${dir}/${book.files[0].path}` : dir;
    }
    const args = await programArguments(module.FS, path);
    current = { module, host, book };
    QuireAddress.bookOpened(book ? book.name : "sample", Boolean(book && book.shelf));
    if (term) {
      term.reset();
      showGrid(COLUMNS, ROWS);  // the program starts on the book's 80 x 25
      term.focus();
    } else {
      earlyWrites = [];
    }
    if (audio) module._quire_audio_start(audio.context.sampleRate, AUDIO_BLOCK);
    module.callMain(args);
    window.quireStartMs = performance.now() - started;
    programStarted();
  }

  // The reading state, looked at a moment after the program waits for the
  // reader (it writes the state as the reader goes) and stored when it
  // changed. A menu waits again every few milliseconds for the mouse: the
  // first wait sets the time.
  let stateTimer = 0;
  function keepStateSoon(host) {
    if (stateTimer || !settings.keep || !(settings.resume || settings.bookmarks)) return;
    stateTimer = setTimeout(() => {
      stateTimer = 0;
      // Keeping may have been turned off meanwhile.
      if (settings.keep && (host.alive || host.finished)) QuireKeep.keepState(host.module.FS, STATE_DIR).catch(() => {});
    }, 200);
  }

  // The grid a fitted screen would have in the book's area now, at the
  // reader's text size.
  function gridSize() {
    const room = stage.getBoundingClientRect();
    const scale = settings.textScale;
    return QuireGrid.wanted(room.width / scale, room.height / scale, cellAspect);
  }

  function writeBook(FS, dir, files) {
    FS.mkdirTree(dir);
    for (const f of files) {
      const parts = f.path.split("/");
      if (parts.length > 1) FS.mkdirTree(dir + "/" + parts.slice(0, -1).join("/"));
      FS.writeFile(dir + "/" + f.path, f.bytes);
    }
  }

  // The program has ended (Esc on the menu): the next key or tap opens the
  // same book again.
  let pendingRestart = null;
  function bookClosed(code, book, why) {
    if (code !== 0 && why) showStatus(why.replace(/^quire: /, ""), true);
    termWrite("\x1b[0m\x1b[2J\x1b[H\x1b[?25l");
    termWrite(code === 0 ? "The book is closed. Press any key or tap to open it again."
                          : `Quire ended (exit code ${code}). Press any key or tap to start again.`);
    pendingRestart = () => startBook(book);
  }

  function send(text) {
    if (pendingRestart) {
      const restart = pendingRestart;
      pendingRestart = null;
      restart();
      return;
    }
    if (current) current.host.input(text);
  }

  // Keys each read when the program next waits (a tap's moves and Enter).
  function sendInTurn(keys) {
    if (!keys.length) return;
    if (pendingRestart || !current) send(keys[0]);
    else current.host.inputInTurn(keys);
  }

  // What the terminal's field takes in. A phone's keyboard commits a word
  // (or a composition) as one chunk: that reaches the program as a paste,
  // which a line input box takes whole, where keys typed ahead of the
  // box's read would be dropped.
  function typed(text) {
    if (!text) return;  // a control's key, told to the terminal (fromControl)
    if ([...text].length > 1 && !/[\x00-\x1f\x7f]/.test(text)) send(`\x1b[200~${text}\x1b[201~`);
    else send(text);
  }

  // ---- Opening a reader's own book. ----

  // Each returns whether the book was opened; if not, the reader has been
  // told why and the book shown before stays.
  async function openFiles(files, name) {
    // A shelf goes to the program as it is, which lists its books; an EPUB
    // book's folder is read as its archive is.
    const shelf = QuireZip.findShelf(files);
    const book = shelf || QuireZip.findBook(files) || QuireZip.findEpub(files, name);
    if (!book) {
      showStatus(`${name} holds no BOOK.CFG: it is not a book.`, true);
      return false;
    }
    await Promise.all(book.files.map(async (f) => { if (!f.bytes) f.bytes = new Uint8Array(await f.file.arrayBuffer()); }));
    await openBook({ name, files: book.files.map(({ path, bytes }) => ({ path, bytes })), text: false, shelf: Boolean(shelf) });
    return true;
  }

  // A book the reader opened, kept when keeping is on.
  async function openBook(book) {
    showStatus(`Reading ${book.name}`);
    pendingRestart = null;
    await startBook(book);
    if (settings.keep) QuireKeep.put("book", book).catch((error) => showStatus(`${book.name} cannot be kept: ${error.message}`, true));
  }

  const isText = (name) => /\.txt$/i.test(name);

  // A file: a text file by its name, else a ZIP (an EPUB book is one).
  async function openZip(buffer, name) {
    if (isText(name)) {
      await openBook({ name, files: [{ path: safeName(name), bytes: new Uint8Array(buffer) }], text: true });
      return true;
    }
    showStatus(`Unpacking ${name}…`);
    try {
      return await openFiles(await QuireZip.unpack(buffer), name);
    } catch (error) {
      showStatus(`${name}: ${error.message}`, true);
      return false;
    }
  }

  const zipPicker = document.getElementById("zip-picker");
  const folderPicker = document.getElementById("folder-picker");
  document.getElementById("open-zip").addEventListener("click", () => zipPicker.click());
  document.getElementById("open-folder").addEventListener("click", () => folderPicker.click());
  zipPicker.addEventListener("change", async () => {
    backToBook();
    const file = zipPicker.files[0];
    zipPicker.value = "";
    if (file) openZip(await file.arrayBuffer(), file.name);
  });
  folderPicker.addEventListener("change", () => {
    backToBook();
    const picked = [...folderPicker.files].map((file) => ({ path: file.webkitRelativePath || file.name, file }));
    folderPicker.value = "";
    if (picked.length) openFiles(picked, picked[0].path.split("/")[0] || "the folder");
  });

  // Drag and drop: a ZIP file, or a folder read through its entries.
  const dropNotice = document.getElementById("drop");
  let dragDepth = 0;
  window.addEventListener("dragenter", (e) => { e.preventDefault(); dragDepth++; dropNotice.hidden = false; });
  window.addEventListener("dragleave", () => { if (--dragDepth <= 0) { dragDepth = 0; dropNotice.hidden = true; } });
  window.addEventListener("dragover", (e) => e.preventDefault());
  window.addEventListener("drop", async (e) => {
    e.preventDefault();
    dragDepth = 0;
    dropNotice.hidden = true;
    const item = [...e.dataTransfer.items].find((i) => i.kind === "file");
    const entry = item && item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
    if (entry && entry.isDirectory) {
      const files = [];
      await readEntries(entry, entry.name, files);
      openFiles(files, entry.name);
    } else if (e.dataTransfer.files.length) {
      const file = e.dataTransfer.files[0];
      openZip(await file.arrayBuffer(), file.name);
    }
  });

  async function readEntries(dirEntry, prefix, out) {
    const reader = dirEntry.createReader();
    for (;;) {
      const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
      if (!batch.length) return;
      for (const entry of batch) {
        const path = `${prefix}/${entry.name}`;
        if (entry.isDirectory) await readEntries(entry, path, out);
        else out.push({ path, file: await new Promise((resolve, reject) => entry.file(resolve, reject)) });
      }
    }
  }

  // ---- Print jobs, offered as files. ----

  let printCount = 0;
  function offerPrintJob(bytes) {
    printCount++;
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([bytes], { type: "text/plain" }));
    link.download = `quire-print-${printCount}.txt`;
    link.textContent = `Save the printed pages (${link.download}, ${bytes.length} bytes)`;
    statusLine.classList.remove("problem");
    statusLine.replaceChildren(link);
  }

  // ---- Sound: Web Audio, started by the reader's first key or touch. ----

  let audio = null;
  function startAudio() {
    if (audio) return;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    const context = new Context();
    const processor = context.createScriptProcessor(AUDIO_BLOCK, 0, 1);
    const gain = context.createGain();
    gain.gain.value = 0.25;  // a square wave at full level is harsh in headphones
    processor.onaudioprocess = (event) => {
      const out = event.outputBuffer.getChannelData(0);
      const m = current && current.host.alive ? current.module : null;
      const at = m ? m._quire_audio_render(out.length) : 0;
      if (at) out.set(m.HEAPF32.subarray(at >> 2, (at >> 2) + out.length));
      else out.fill(0);
    };
    processor.connect(gain);
    gain.connect(context.destination);
    context.resume();
    audio = { context, processor };
    if (current) current.module._quire_audio_start(context.sampleRate, AUDIO_BLOCK);
  }
  for (const type of ["keydown", "pointerdown", "touchend"]) {
    window.addEventListener(type, startAudio, { capture: true, passive: true });
  }
  function bell() {
    if (!audio) return;
    const tone = audio.context.createOscillator();
    tone.type = "square";
    tone.frequency.value = 800;
    const level = audio.context.createGain();
    level.gain.value = 0.15;
    tone.connect(level).connect(audio.context.destination);
    tone.start();
    tone.stop(audio.context.currentTime + 0.1);
  }

  // ---- Touch, the row of keys, and what the screen says. ----

  const screenBox = () => term && term.element.querySelector(".xterm-screen").getBoundingClientRect();

  // The 1-based cell under a point of the window, or null outside the screen.
  function cellAt(x, y) {
    const box = screenBox();
    if (!box) return null;
    const column = Math.floor(((x - box.left) / box.width) * term.cols) + 1;
    const row = Math.floor(((y - box.top) / box.height) * term.rows) + 1;
    if (column < 1 || column > term.cols || row < 1 || row > term.rows) return null;
    return { column, row };
  }

  // Keys from taps and the row of keys are the reader's typing as a
  // keyboard's are, and the terminal is told so (with no data): it then
  // takes in the program's answer at once, as it does a keyboard's, where
  // it would otherwise wait a moment, and the page would show a frame late.
  const fromControl = (deliver) => (keys) => {
    if (term) term.input("", true);
    deliver(keys);
  };
  QuireTouch.attach({ area: stage, term: () => term, screenBox, cellAt, sendKeys: fromControl(sendInTurn) });
  const keyRow = QuireKeyRow.attach({
    row: document.getElementById("keys"), more: document.getElementById("more-keys"),
    moreButton: document.getElementById("more"), keyboardButton: document.getElementById("keyboard"),
    press: fromControl(send), input: () => term && term.textarea,
  });
  const readingText = QuireReadingText.attach(document.getElementById("reading"));

  // Each time a frame the program wrote has been taken in by the terminal:
  // the keys the screen asks for, and its text for screen readers.
  function screenChanged() {
    if (!term) return;
    const screen = QuireScreen.read(term);
    keyRow.offer(QuireScreen.bracketedKeys(screen));
    readingText.update(screen);
    const shown = QuireScreen.describe(screen);
    const above = shown.menu ? Array.from({ length: shown.menu.top }, (_, y) => QuireScreen.rowText(screen, y)) : [];
    QuireAddress.screenShown(shown, above.join("\n"));
  }
  QuireAddress.attach(sendInTurn);

  // ---- Settings: what is kept, resume and bookmarks, and the text size. ----

  const panel = document.getElementById("settings");
  const boxes = { keep: "keep", resume: "resume", bookmarks: "bookmarks" };
  document.getElementById("open-settings").addEventListener("click", () => {
    for (const [key, id] of Object.entries(boxes)) document.getElementById(`setting-${id}`).checked = settings[key];
    panel.showModal();
  });
  document.getElementById("settings-done").addEventListener("click", () => panel.close());
  panel.addEventListener("close", async () => {
    const was = { ...settings };
    for (const [key, id] of Object.entries(boxes)) settings[key] = document.getElementById(`setting-${id}`).checked;
    if (was.keep && !settings.keep) await QuireKeep.forget().catch(() => {});
    QuireKeep.saveSettings(settings);
    if (settings.keep && !was.keep && current && current.book) QuireKeep.put("book", current.book).catch(() => {});
    if (settings.resume !== was.resume || settings.bookmarks !== was.bookmarks || settings.keep !== was.keep) {
      showStatus(settings.keep ? "Kept in this browser from now on; the settings apply when a book is next opened."
                               : "Nothing is kept in this browser.");
    }
    backToBook();
  });
  for (const [id, factor] of [["text-smaller", 1 / 1.25], ["text-larger", 1.25]]) {
    document.getElementById(id).addEventListener("click", () => {
      settings.textScale = Math.min(4, Math.max(1, Math.round(settings.textScale * factor * 100) / 100));
      QuireKeep.saveSettings(settings);
      roomChanged();
      backToBook();
    });
  }
  stage.classList.toggle("zoomed", settings.textScale > 1);  // the book's 80 x 25 until a fitted screen comes

  // Files handed to the page by the system, once it is installed.
  if ("launchQueue" in window) {
    window.launchQueue.setConsumer(async (params) => {
      if (!params.files || !params.files.length) return;
      const file = await params.files[0].getFile();
      openZip(await file.arrayBuffer(), file.name);
    });
  }
  if ("serviceWorker" in navigator) {
    window.addEventListener("load", () => navigator.serviceWorker.register("sw.js").catch(() => {}));
  }

  // The book has the keys again after a button of the page or a picker
  // that was closed, without a click on it.
  const backToBook = () => { if (term) term.focus(); };
  for (const button of document.querySelectorAll("#bar button")) button.addEventListener("click", () => {
    if (!button.id.startsWith("open-")) backToBook();
  });
  for (const picker of [zipPicker, folderPicker]) picker.addEventListener("cancel", backToBook);

  // ---- Which book: ?book=URL of a ZIP on this site, else the sample. ----

  async function openFirstBook() {
    const wanted = new URLSearchParams(location.search).get("book");
    if (!wanted) {
      const kept = settings.keep ? await QuireKeep.get("book").catch(() => null) : null;
      if (kept) showStatus(`Reading ${kept.name} (kept in this browser)`);
      await startBook(kept || null);
      return;
    }
    let url;
    try {
      url = new URL(wanted, location.href);
    } catch {
      url = null;
    }
    if (!url || url.origin !== location.origin) {
      showStatus("A book can be opened by its address only from this site; the sample book is shown.", true);
      await startBook(null);
      return;
    }
    const name = decodeURIComponent(url.pathname.split("/").pop() || "the book");
    programStarted();
    try {
      showStatus(`Fetching ${name}…`);
      const response = await fetch(url);
      if (!response.ok) throw new Error(`the site answered ${response.status} ${response.statusText}`);
      if (await openZip(await response.arrayBuffer(), name)) return;
      // The reader has been told why; the sample book is shown instead.
      statusLine.append(" The sample book is shown.");
    } catch (error) {
      showStatus(`${name} cannot be fetched: ${error.message}; the sample book is shown.`, true);
    }
    await startBook(null);
  }

  window.quire = {
    get term() { return term; }, get cellAspect() { return cellAspect; }, current: () => current, send, cellAt, gridSize,
    settings,
  };
  // The terminal is built once the first program has started (its first
  // screen is a blank one for the opening sweep), or when a book is being
  // fetched first.
  let programStarted;
  const firstStart = new Promise((resolve) => { programStarted = resolve; });
  // The scripts are deferred, run in order once the page is parsed: the
  // browser terminal's comes after this one, and has run when the page
  // says it is loaded.
  const pageParsed = document.readyState === "complete"
    ? Promise.resolve() : new Promise((resolve) => document.addEventListener("DOMContentLoaded", resolve));
  Promise.all([firstStart, pageParsed]).then(buildTerminal);
  openFirstBook()
    .catch((error) => showStatus(`The book cannot be opened: ${error.message}`, true))
    .finally(programStarted);
})();
