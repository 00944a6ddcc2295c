// Reading ZIP archives in the page: the central directory, stored and
// deflated members (inflated by the browser's own DecompressionStream), and
// each member's CRC-32 checked. Also finds the book inside a set of files,
// and tells an EPUB book.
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

  // Every file member of the archive: [{path, bytes}]. Throws an Error with
  // a sentence for the reader when the archive cannot be read.
  async function unpack(buffer) {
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
    const files = [];
    for (let i = 0; i < count; i++) {
      if (at + 46 > data.length || view.getUint32(at, true) !== 0x02014b50) {
        throw new Error("The ZIP archive is damaged (its directory is cut short).");
      }
      const flags = view.getUint16(at + 8, true);
      const method = view.getUint16(at + 10, true);
      const crc = view.getUint32(at + 16, true);
      const packed = view.getUint32(at + 20, true);
      const size = view.getUint32(at + 24, true);
      const nameLength = view.getUint16(at + 28, true);
      const extraLength = view.getUint16(at + 30, true);
      const commentLength = view.getUint16(at + 32, true);
      const local = view.getUint32(at + 42, true);
      const path = decodeName(data.subarray(at + 46, at + 46 + nameLength), (flags & 0x800) !== 0);
      at += 46 + nameLength + extraLength + commentLength;
      if (path.endsWith("/")) continue;
      if (flags & 1) throw new Error(`${path} in the ZIP archive is encrypted.`);
      if (packed === 0xffffffff || size === 0xffffffff) throw new Error("ZIP64 archives cannot be read here.");
      if (local + 30 > data.length || view.getUint32(local, true) !== 0x04034b50) {
        throw new Error(`The ZIP archive is damaged at ${path}.`);
      }
      const start = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
      const raw = data.subarray(start, start + packed);
      let bytes;
      if (method === 0) bytes = raw.slice();
      else if (method === 8) bytes = await inflateRaw(raw).catch(() => null);
      else throw new Error(`${path} in the ZIP archive is packed in a way that cannot be read here (method ${method}).`);
      if (!bytes || bytes.length !== size || crc32(bytes) !== crc) {
        throw new Error(`The ZIP archive is damaged: ${path} does not unpack.`);
      }
      files.push({ path, bytes });
    }
    return files;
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

  return { unpack, findBook, findEpub, crc32 };
})();
