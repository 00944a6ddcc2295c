// An EPUB book on the web page: the page unpacks it into a folder and the
// program reads it there, its markup through the browser's own parser,
// where the native program reads the archive through libxml2. Its title
// box, its menu of contents and every chapter's first page (entities, a
// list, a quote, a note, a table, preformatted text, an image, hidden
// text, a chapter in a declared legacy encoding, one in UTF-16, one with
// entities of its own and a malformed one) are laid out on the page's
// fitted grid, on a desktop (80 columns) and on a phone held upright
// (fewer), turned on its side and under the on-screen keyboard, and must
// equal the native program's screens for a terminal of that grid cell by
// cell; and nothing the book names (its image) is ever fetched.
import fs from "node:fs";
import path from "node:path";

import { PRESS, browserScreen, makeZip, nativeScreens, screenText, settle, writeTree } from "./harness.mjs";
import { PHONE } from "./phone_test.mjs";

const XHTML = (title, body, declaration = '<?xml version="1.0" encoding="UTF-8"?>') => `${declaration}
<!DOCTYPE html>
<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops">
<head><title>${title}</title></head>
<body>
${body}
</body>
</html>
`;

const paragraphs = Array.from({ length: 12 }, (_, i) =>
  `<p>Paragraph ${i + 1}: the rain fell on the roofs of the town&nbsp;&mdash; on the caf&eacute; and ` +
  "the market, the church and the river, and on every street where the people of the town were walking home.</p>")
  .join("\n");

export const EPUB_FILES = {
  mimetype: "application/epub+zip",
  "META-INF/container.xml": `<?xml version="1.0"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
  <rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles>
</container>`,
  "OEBPS/content.opf": `<?xml version="1.0" encoding="UTF-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="id">
  <metadata xmlns:dc="http://purl.org/dc/elements/1.1/">
    <dc:identifier id="id">urn:test:web-epub</dc:identifier>
    <dc:title>A   Test   EPUB on the Page</dc:title>
    <dc:creator>Ann Writer</dc:creator>
    <dc:creator>Bo Scribe</dc:creator>
    <dc:publisher>Test Press</dc:publisher>
    <dc:date>2026-05-01</dc:date>
  </metadata>
  <manifest>
    <item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>
    <item id="one" href="text/one.xhtml" media-type="application/xhtml+xml"/>
    <item id="two" href="text/two.xhtml" media-type="application/xhtml+xml"/>
    <item id="three" href="text/three.xhtml" media-type="application/xhtml+xml"/>
    <item id="four" href="text/four.xhtml" media-type="application/xhtml+xml"/>
    <item id="five" href="text/five.xhtml" media-type="application/xhtml+xml"/>
    <item id="six" href="text/six.xhtml" media-type="application/xhtml+xml"/>
    <item id="map" href="pictures/map.png" media-type="image/png"/>
  </manifest>
  <spine><itemref idref="one"/><itemref idref="two"/><itemref idref="three"/><itemref idref="four"/><itemref idref="five"/>
    <itemref idref="six"/></spine>
</package>`,
  "OEBPS/nav.xhtml": XHTML("Contents", `<nav epub:type="toc"><ol>
  <li><a href="text/one.xhtml">Chapter One: Rain</a></li>
  <li><a href="text/two.xhtml">Chapter Two: Tables &amp; Maps</a>
    <ol><li><a href="text/two.xhtml#code">The code, a section whose label is far too long to fit in the menu box at all</a></li></ol></li>
  <li><a href="text/three.xhtml">Chapter Three: Cr&egrave;me</a></li>
  <li><a href="text/four.xhtml">Chapter Four: Damaged</a></li>
  <li><a href="text/five.xhtml">Chapter Five: UTF-16</a></li>
  <li><a href="text/six.xhtml">Chapter Six: Its Own Entities</a></li>
</ol></nav>`),
  "OEBPS/text/one.xhtml": XHTML("One", `<h1>Chapter One</h1>
<p>It was a dark &amp; stormy night<a epub:type="noteref" href="#n1">1</a>; <span style="display:none">hidden words</span>the
<i>wind</i> blew.<br/>A second line.</p>
<ul><li>first item</li><li>second item, long enough to go on under its first word when it is wrapped at the width of the page</li></ul>
<blockquote><p>Quoted: &ldquo;so it goes&rdquo; &hellip;</p></blockquote>
${paragraphs}
<aside epub:type="footnote" id="n1"><p>The note&rsquo;s text.</p></aside>`),
  "OEBPS/text/two.xhtml": XHTML("Two", `<h2>Chapter Two</h2>
<table><tr><th>Town</th><th>River</th></tr><tr><td>Ely</td><td>Great Ouse</td></tr>
<tr><td>Bath</td><td>Avon</td></tr></table>
<p><img src="../pictures/map.png" alt="A map of the rivers"/> and <img src="../pictures/map.png"/></p>
<pre id="code">  keep   this
    as it is</pre>
<ol start="3"><li>three</li><li>four</li></ol>`),
  "OEBPS/text/three.xhtml": Buffer.from(XHTML("Three", "<h2>Chapter Three</h2>\n<p>Cr\u00e8me br\u00fbl\u00e9e, " +
    "na\u00efve fa\u00e7ade, \u00bfqu\u00e9? \u00a9 \u00bd</p>", '<?xml version="1.0" encoding="ISO-8859-1"?>'), "latin1"),
  "OEBPS/text/four.xhtml": XHTML("Four", `<h2>Chapter Four</h2>
<p>Before the fault, <b>bold words</p>
<p>and after it &unknownentity; the text goes on.</p>`),
  // UTF-16 with its byte order mark, in Greek and Russian.
  "OEBPS/text/five.xhtml": Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(XHTML("Five",
    "<h2>Chapter Five</h2>\n<p>\u1f18\u03bd \u1f00\u03c1\u03c7\u1fc7 \u1f26\u03bd \u1f41 \u03bb\u03cc\u03b3\u03bf\u03c2 " +
    "\u2014 \u041f\u043e\u0441\u043b\u043e\u0432\u0438\u0446\u044b</p>",
    '<?xml version="1.0" encoding="UTF-16"?>'), "utf16le")]),
  // Entities of its own (one plain; one with a reference and one of
  // markup, which natively are nothing), a CDATA section, comments and a
  // processing instruction.
  "OEBPS/text/six.xhtml": `<?xml version="1.0" encoding="UTF-8"?>
<!-- before the document -->
<!DOCTYPE html [
  <!ENTITY author "Ann &#x26; Bo">
  <!ENTITY nbsp "(own space)">
  <!ENTITY marked "<b>bold</b>">
]>
<html xmlns="http://www.w3.org/1999/xhtml" xml:lang="en">
<head><title>Six</title></head>
<body>
<h2>Chapter Six</h2>
<p>By &author;,&nbsp;with &marked; markup<!-- a comment --><?page 12?> and <![CDATA[<raw> & text]]>.</p>
</body>
</html>
`,
  "OEBPS/pictures/map.png": Buffer.from("not really a picture"),
};

// The menu, each chapter's first page (and the first's second) and the
// menu again after each.
const KEYS = ["Enter", "PgDn", "Esc", "Down", "Enter", "Esc", "Down", "Enter", "Esc", "Down", "Enter", "Esc",
              "Down", "Enter", "Esc", "Down", "Enter", "Esc", "Down", "Enter", "Esc"];

// What the screens must show, so that the two programs cannot agree on a
// failure: screen number -> texts somewhere on it, read as running text
// (a row's end a blank), since a narrower grid wraps them elsewhere.
const SHOWN = {
  0: ["A Test EPUB on the Page", "by Ann Writer and Bo Scribe", "Test Press", "Chapter One: Rain",
      "  The code, a section whose label", "\u2026", "Chapter Three: Cr\u00e8me"],
  1: ["Chapter One", "dark & stormy night[1]; the wind blew.", "A second line.", "first item",
      "Quoted: \u201cso it goes\u201d \u2026", "caf\u00e9"],
  5: ["Town  River", "Ely   Great Ouse", "[image: A map of the rivers] and [image]", "  keep   this"],
  8: ["    as it is"],
  11: ["Cr\u00e8me br\u00fbl\u00e9e, na\u00efve fa\u00e7ade, \u00bfqu\u00e9? \u00a9 \u00bd"],
  14: ["Before the fault, bold words", "and after it &unknownentity; the text goes on.",
       "[This chapter is damaged: some of its text may be missing.]"],
  17: ["\u1f18\u03bd \u1f00\u03c1\u03c7\u1fc7 \u1f26\u03bd \u1f41 \u03bb\u03cc\u03b3\u03bf\u03c2 \u2014 " +
       "\u041f\u043e\u0441\u043b\u043e\u0432\u0438\u0446\u044b"],
  20: ["By ,(own space)with markup and <raw> & text."],
};

// A desktop window taller than 80 x 25's shape: its grid is 80 columns of
// more than 25 rows, so that it tells the fitted grid from the book's.
const DESKTOP = { width: 1000, height: 900 };
const LANDSCAPE = { ...PHONE, width: 844, height: 390 };
const TYPING = { ...PHONE, height: 500 };

// ctx: {open (a page of the site), server, check, sameScreen, screens (the screen dump tool), out}.
export async function epubTests(ctx) {
  const { check, sameScreen } = ctx;
  const epub = makeZip(EPUB_FILES);
  const file = path.join(ctx.out, "test-epub.epub");
  fs.writeFileSync(file, epub);
  ctx.server.extraFiles.set("/books/test-epub.epub", epub);
  // The native program's screens for a terminal of the grid's size.
  const native = new Map();
  const expectedAt = (size) => {
    const key = size.join("x");
    if (!native.has(key)) native.set(key, nativeScreens(ctx.screens, file, KEYS, {}, size));
    return native.get(key);
  };

  for (const [where, viewport, fits] of [
    ["on a desktop", DESKTOP, ([columns, rows]) => columns === 80 && rows > 25],
    ["on a phone upright", PHONE, ([columns]) => columns >= 40 && columns <= 48]]) {
    const page = await ctx.open("?book=books/test-epub.epub", { viewport });
    const fetched = [];
    page.on("request", (request) => fetched.push(new URL(request.url()).pathname));
    await settle(page);
    const size = await page.evaluate(() => window.quire.gridSize());
    const expected = expectedAt(size);
    check(expected.length === KEYS.length + 1, `an EPUB book ${where}: the native program showed a screen for every key`);
    // Natively a chapter fills a terminal of the grid's size, and a menu
    // keeps its 80 x 25 where the grid has 80 columns.
    const chapter = [expected[1][0].length, expected[1].length];
    check(fits(size) && JSON.stringify(chapter) === JSON.stringify(size),
          `an EPUB book ${where}: the page's grid is ${size.join(" x ")}, a chapter ${chapter.join(" x ")}`);
    for (let k = 0; k <= KEYS.length; k++) {
      await settle(page);
      const shown = await browserScreen(page);
      const label = `an EPUB book ${where}: screen ${k}${k < KEYS.length ? ` (before ${KEYS[k]})` : " (the last)"}`;
      sameScreen(expected[k], shown, label);
      const rows = screenText(shown).map((row) => row.trimEnd());
      for (const want of SHOWN[k] || []) check(rows.join(" ").includes(want), `${label} shows "${want}":\n${rows.join("\n")}`);
      if (k < KEYS.length) await page.keyboard.press(PRESS[KEYS[k]] || KEYS[k]);
    }
    check(!fetched.some((name) => name.includes("map.png")),
          `${where}, the book's image is never fetched (the page asked for ${fetched.join(", ") || "nothing"})`);
    await page.close();
  }

  // On a phone, a chapter turned on its side and back, then under the
  // on-screen keyboard and without it, laid out again for each grid; and
  // the menu, turned again, fitted to the grid it is shown on.
  const phone = await ctx.open("?book=books/test-epub.epub", { viewport: PHONE });
  await settle(phone);
  const upright = await phone.evaluate(() => window.quire.gridSize());
  await phone.keyboard.press(PRESS.Enter);
  const keys = ["Enter"];
  for (const [label, viewport, pressed] of [["on its side", LANDSCAPE], ["upright again", PHONE],
                                            ["the keyboard up", TYPING], ["the keyboard gone", PHONE],
                                            ["on its side, back to the menu", LANDSCAPE, "Esc"]]) {
    await settle(phone);
    const was = await phone.evaluate(() => [window.quire.term.cols, window.quire.term.rows]);
    await phone.setViewport(viewport);
    await phone.waitForFunction((before) => window.quire.term.cols !== before[0] || window.quire.term.rows !== before[1],
                                { timeout: 5000 }, was).catch(() => {});
    const size = await phone.evaluate(() => window.quire.gridSize());
    keys.push(`Resize:${size.join("x")}`);
    if (pressed) {
      await settle(phone);
      await phone.keyboard.press(PRESS[pressed]);
      keys.push(pressed);
    }
    await settle(phone);
    const shown = await browserScreen(phone);
    sameScreen(nativeScreens(ctx.screens, file, keys, {}, upright).at(-1), shown,
               `an EPUB book on a phone, ${label} (${size.join(" x ")})`);
    check(shown.length === size[1] && shown[0].length === size[0],
          `an EPUB book on a phone, ${label}: the screen fills the grid (${shown[0].length} x ${shown.length} of ${size.join(" x ")})`);
  }
  await phone.close();

  // Picked as a file (the picker offers EPUB books), and as the folder it
  // was unpacked into: the book opens on its title box and menu, its first
  // chapter behind Enter.
  const picking = await ctx.open("", { viewport: DESKTOP });
  await settle(picking);
  const accepts = await picking.$eval("#zip-picker", (input) => input.accept.split(","));
  check(accepts.includes(".epub") && accepts.includes("application/epub+zip"),
        `the file picker offers EPUB books: ${accepts.join(",")}`);
  const unpacked = writeTree(Object.fromEntries(Object.entries(EPUB_FILES).map(([name, bytes]) => [`story/${name}`, bytes])));
  for (const [button, picked, label] of [["#open-zip", file, "picked as a file"],
                                         ["#open-folder", path.join(unpacked, "story"), "picked as a folder"]]) {
    await picking.evaluate(() => window.quire.term.reset());
    const [chooser] = await Promise.all([picking.waitForFileChooser(), picking.click(button)]);
    await chooser.accept([picked]);
    await picking.waitForFunction(() => {
      const buffer = window.quire.term.buffer.active;
      return Array.from({ length: 8 }, (_, y) => buffer.getLine(y).translateToString()).join("\n").includes("A Test EPUB");
    }, { timeout: 10000 }).catch(() => {});
    const expected = expectedAt(await picking.evaluate(() => window.quire.gridSize()));
    for (const k of [0, 1, 2]) {
      await settle(picking);
      sameScreen(expected[k], await browserScreen(picking), `an EPUB book ${label}: screen ${k}`);
      if (k < 2) await picking.keyboard.press(PRESS[KEYS[k]]);
    }
  }
  await picking.close();
  fs.rmSync(unpacked, { recursive: true, force: true });
}
