// Draws the page's icons: a chapter menu as the reader shows it (a green
// box in a yellow frame on blue, its bar in grey, entries in white), kept
// within the middle four fifths so that a round or squircle mask leaves it
// whole. Written as PNG files at build time.
//
//   node make_icons.mjs OUT_DIR
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

const BLUE = [0x00, 0x00, 0xaa];
const GREEN = [0x00, 0xaa, 0x00];
const YELLOW = [0xff, 0xff, 0x55];
const GREY = [0xaa, 0xaa, 0xaa];
const WHITE = [0xff, 0xff, 0xff];
const BLACK = [0x00, 0x00, 0x00];

// Rectangles in a 100 x 100 square, drawn in order.
const SHAPES = [
  [0, 0, 100, 100, BLUE],
  [16, 18, 70, 66, BLACK],        // the box's shadow
  [12, 14, 70, 66, YELLOW],       // the frame
  [15, 17, 64, 60, GREEN],
  [17, 19, 60, 56, YELLOW],
  [18, 20, 58, 54, GREEN],
  [20, 24, 54, 9, GREY],          // the bar
  [23, 27, 36, 3, BLACK],
  ...[0, 1, 2, 3].map((i) => [23, 39 + i * 9, i % 2 ? 30 : 42, 3, WHITE]),
];

function crc32(bytes) {
  let c = ~0;
  for (const b of bytes) {
    c ^= b;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  }
  return ~c >>> 0;
}

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, "latin1");
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

export function icon(size) {
  const rows = Buffer.alloc(size * (size * 3 + 1));
  for (let y = 0; y < size; y++) {
    rows[y * (size * 3 + 1)] = 0;  // no filter
    for (let x = 0; x < size; x++) {
      const u = ((x + 0.5) * 100) / size;
      const v = ((y + 0.5) * 100) / size;
      let colour = BLUE;
      for (const [left, top, w, h, c] of SHAPES) if (u >= left && u < left + w && v >= top && v < top + h) colour = c;
      rows.set(colour, y * (size * 3 + 1) + 1 + x * 3);
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8;  // bits a sample
  header[9] = 2;  // RGB
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk("IHDR", header),
                        chunk("IDAT", zlib.deflateSync(rows, { level: 9 })), chunk("IEND", Buffer.alloc(0))]);
}

if (process.argv[2]) {
  fs.mkdirSync(process.argv[2], { recursive: true });
  for (const size of [192, 512]) fs.writeFileSync(path.join(process.argv[2], `icon-${size}.png`), icon(size));
}
