// Reading ZIP archives in the page: the central directory, stored and
// deflated members (inflated by the browser's own DecompressionStream), and
// each member's CRC-32 checked. Also finds the book inside a set of files,
// tells an EPUB book, and finds a member by the name a book gives it.
"use strict";

const QuireZip = (() => {
  const crcTable = (() => {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      table[n] = c >>> 0;
    }
    return table;
  })();

  function crc32(bytes) {
    let c = 0xffffffff;
    for (let i = 0; i < bytes.length; i++) c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }

  async function inflateRaw(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("deflate-raw"));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // Names in a ZIP are code page 437 unless flagged UTF-8; a book's names
  // are ASCII in practice, and anything else is kept as Latin-1.
  function decodeName(bytes, utf8) {
    return utf8 ? new TextDecoder().decode(bytes) : String.fromCharCode(...bytes);
  }

  // The archive's file members as its central directory lists them:
  // [{path, flags, method, crc, packed, size, local}]. Throws an Error with a
  // sentence for the reader when the directory cannot be read.
  function directory(buffer) {
    const data = new Uint8Array(buffer);
    const view = new DataView(buffer);
    let end = -1;
    for (let i = data.length - 22; i >= Math.max(0, data.length - 22 - 65535); i--) {
      if (view.getUint32(i, true) === 0x06054b50) {
        end = i;
        break;
      }
    }
    if (end < 0) throw new Error("This file is not a ZIP archive.");
    const count = view.getUint16(end + 10, true);
    let at = view.getUint32(end + 16, true);
    if (count === 0xffff || at === 0xffffffff) throw new Error("ZIP64 archives cannot be read here.");
    const entries = [];
    for (let i = 0; i < count; i++) {
      if (at + 46 > data.length || view.getUint32(at, true) !== 0x02014b50) {
        throw new Error("The ZIP archive is damaged (its directory is cut short).");
      }
      const flags = view.getUint16(at + 8, true);
      const nameLength = view.getUint16(at + 28, true);
      const path = decodeName(data.subarray(at + 46, at + 46 + nameLength), (flags & 0x800) !== 0);
      if (!path.endsWith("/")) {
        entries.push({ path, flags, method: view.getUint16(at + 10, true), crc: view.getUint32(at + 16, true),
                       packed: view.getUint32(at + 20, true), size: view.getUint32(at + 24, true),
                       local: view.getUint32(at + 42, true) });
      }
      at += 46 + nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
    }
    return entries;
  }

  // One member's bytes, its CRC-32 checked. Throws an Error with a sentence
  // for the reader when it cannot be read.
  async function extract(buffer, entry) {
    const data = new Uint8Array(buffer);
    const view = new DataView(buffer);
    const { path, local } = entry;
    if (entry.flags & 1) throw new Error(`${path} in the ZIP archive is encrypted.`);
    if (entry.packed === 0xffffffff || entry.size === 0xffffffff) throw new Error("ZIP64 archives cannot be read here.");
    if (local + 30 > data.length || view.getUint32(local, true) !== 0x04034b50) {
      throw new Error(`The ZIP archive is damaged at ${path}.`);
    }
    const start = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
    const raw = data.subarray(start, start + entry.packed);
    let bytes;
    if (entry.method === 0) bytes = raw.slice();
    else if (entry.method === 8) bytes = await inflateRaw(raw).catch(() => null);
    else throw new Error(`${path} in the ZIP archive is packed in a way that cannot be read here (method ${entry.method}).`);
    if (!bytes || bytes.length !== entry.size || crc32(bytes) !== entry.crc) {
      throw new Error(`The ZIP archive is damaged: ${path} does not unpack.`);
    }
    return bytes;
  }

  // Every file member of the archive: [{path, bytes}]. Throws an Error with
  // a sentence for the reader when the archive cannot be read.
  async function unpack(buffer) {
    const files = [];
    for (const entry of directory(buffer)) files.push({ path: entry.path, bytes: await extract(buffer, entry) });
    return files;
  }

  // A name as a book gives it: backslashes between folders too, leading
  // slashes and "." pieces dropped; null when a piece climbs out (..).
  function bookName(name) {
    const parts = name.split(/[\\/]/).filter((p) => p !== "" && p !== ".");
    return parts.includes("..") ? null : parts.join("/");
  }

  // The members of a directory as a book finds them, as the program finds
  // them in an archive it reads itself: names relative to the folder that
  // holds BOOK.CFG (the archive's root, else its single top folder), and
  // each name found as spelled, else without regard to case. Returns
  // find(name): the entry, or null.
  function bookMembers(entries) {
    const named = [];
    for (const entry of entries) {
      const name = bookName(entry.path);
      if (!name) continue;
      const folded = name.toLowerCase();
      if (folded === "__macosx" || folded.startsWith("__macosx/")) continue;  // an archiver's side files
      named.push({ name, folded, entry });
    }
    const tops = new Set(named.map((n) => (n.folded.includes("/") ? n.folded.slice(0, n.folded.indexOf("/") + 1) : n.folded)));
    let root = "";
    if (!named.some((n) => n.folded === "book.cfg") && tops.size === 1) {
      const top = [...tops][0];
      const config = named.find((n) => n.folded === `${top}book.cfg`);
      if (top.endsWith("/") && config) root = config.name.slice(0, top.length);
    }
    const exact = new Map();
    const folded = new Map();
    for (const n of named) {
      if (n.name.length <= root.length || !n.name.startsWith(root)) continue;
      const relative = n.name.slice(root.length);
      if (!exact.has(relative)) exact.set(relative, n.entry);
      if (!folded.has(relative.toLowerCase())) folded.set(relative.toLowerCase(), n.entry);
    }
    return (name) => {
      const relative = bookName(name);
      if (!relative) return null;
      return exact.get(relative) || folded.get(relative.toLowerCase()) || null;
    };
  }

  // Files [{path, ...}] with their paths split into parts; paths that
  // climb out (..) are left out, and a leading / is dropped.
  function cleaned(files) {
    const clean = [];
    for (const f of files) {
      const parts = f.path.replace(/\\/g, "/").split("/").filter((p) => p !== "" && p !== ".");
      if (parts.length === 0 || parts.includes("..")) continue;
      clean.push({ ...f, parts });
    }
    return clean;
  }

  // The files of `clean` under the shallowest one `isMark` picks, with
  // paths relative to its directory, which is `depth` parts above it:
  // {root, files}, or null when it picks none.
  function under(clean, isMark, depth) {
    let best = null;
    for (const f of clean) {
      if (isMark(f.parts) && (!best || f.parts.length < best.parts.length)) best = f;
    }
    if (!best) return null;
    const root = best.parts.slice(0, -depth);
    const inside = clean
      .filter((f) => f.parts.length > root.length && root.every((p, i) => f.parts[i] === p))
      .map(({ parts, ...f }) => ({ ...f, path: parts.slice(root.length).join("/") }));
    return { root: root.join("/"), files: inside };
  }

  // The book among files [{path, ...}]: the shallowest directory with a
  // BOOK.CFG (in any case). Returns {root, files} with paths relative to
  // that directory, or null when there is no BOOK.CFG. Paths that climb out
  // (..) are left out.
  function findBook(files) {
    return under(cleaned(files), (parts) => parts[parts.length - 1].toLowerCase() === "book.cfg", 1);
  }

  // An EPUB book among files [{path, ...}] named `name` (an archive, or a
  // folder it was unpacked into): when no BOOK.CFG makes them a book of
  // ours, the shallowest directory holding META-INF/container.xml, else all
  // of them when the name says .epub (the program then says what is
  // missing). Returns {root, files} as findBook does, or null.
  function findEpub(files, name) {
    const clean = cleaned(files);
    if (findBook(files)) return null;
    const container = (parts) => parts.length >= 2 && parts[parts.length - 1] === "container.xml" &&
      parts[parts.length - 2] === "META-INF";
    return under(clean, container, 2) || (/\.epub$/i.test(name) ? under(clean, () => true, Infinity) : null);
  }

  // A shelf among files [{path, ...}], all in one folder (the one picked or
  // dropped): no BOOK.CFG and no EPUB book of its own, and an archive (.zip,
  // .epub) or a folder with a BOOK.CFG directly inside it. The program lists
  // its books. Returns {root, files} as findBook does, or null.
  function findShelf(files) {
    const clean = cleaned(files);
    if (!clean.length || clean.some((f) => f.parts.length < 2 || f.parts[0] !== clean[0].parts[0])) return null;
    const inside = (f) => f.parts.slice(1).map((p) => p.toLowerCase());
    if (clean.some((f) => ["book.cfg", "meta-inf/container.xml"].includes(inside(f).join("/")))) return null;
    const holdsBook = (parts) => (parts.length === 1 && /\.(zip|epub)$/.test(parts[0])) ||
      (parts.length === 2 && parts[1] === "book.cfg");
    if (!clean.some((f) => holdsBook(inside(f)))) return null;
    return { root: clean[0].parts[0], files: clean.map(({ parts, ...f }) => ({ ...f, path: parts.slice(1).join("/") })) };
  }

  // The page's answers to a program that reads a shelf's archives (see
  // src/console/web/web_host.h), each archive a file `readFile` gives the
  // bytes of. The archive asked about last is kept, listed, while the
  // program goes on reading it.
  function memberReader(readFile) {
    let open = null;  // {path, buffer, find}
    let taken = null;  // the member's bytes, until takeMember
    const archive = (path) => {
      if (open && open.path === path) return open;
      open = null;
      const bytes = readFile(path);
      const whole = bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength;
      const buffer = whole ? bytes.buffer : bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
      open = { path, buffer, find: bookMembers(directory(buffer)) };
      return open;
    };
    return {
      archiveReads(path) {
        try {
          archive(path);
          return true;
        } catch {
          return false;
        }
      },
      // The member's size (its bytes kept for takeMember when `keep`), -1
      // when there is none, -2 when it cannot be read.
      async findMember(path, name, keep) {
        let held;
        let entry;
        try {
          held = archive(path);
          entry = held.find(name);
        } catch {
          return -2;
        }
        if (!entry) return -1;
        if (!keep) return entry.size;
        taken = await extract(held.buffer, entry).catch(() => null);
        return taken ? taken.length : -2;
      },
      takeMember(view) {
        view.set(taken);
        taken = null;
      },
    };
  }

  return { unpack, directory, extract, bookMembers, findBook, findEpub, findShelf, memberReader, crc32 };
})();
