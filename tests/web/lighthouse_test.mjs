// Lighthouse's mobile run over the site on a phone of 390 x 844 with touch,
// as a server that sends the build's precompressed copies serves it: the
// performance score must be at least 0.95 and the accessibility score 1.
// Lighthouse comes from the lockfile (web/package.json) and runs in the
// test's own headless chromium; it throttles by simulation, so it needs no
// network beyond the local server.
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { createRequire } from "node:module";
import { pathToFileURL } from "node:url";

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".wasm": "application/wasm",
                ".data": "application/octet-stream", ".png": "image/png",
                ".webmanifest": "application/manifest+json" };

// The site as a static server that has the .br and .gz copies serves it:
// the copy the browser accepts, else the file itself, cached for a year.
async function servePrecompressed(site) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, "http://localhost").pathname);
    const file = path.join(site, path.normalize(name === "/" ? "/index.html" : name));
    const accepts = req.headers["accept-encoding"] || "";
    const copy = [["br", ".br"], ["gzip", ".gz"], ["", ""]].find(([encoding, ending]) =>
      (!encoding || accepts.includes(encoding)) && file.startsWith(site) && fs.existsSync(file + ending));
    if (!copy) {
      res.writeHead(404);
      return res.end();
    }
    res.writeHead(200, { "content-type": TYPES[path.extname(file)] || "application/octet-stream",
                         "cache-control": "max-age=31536000", vary: "accept-encoding",
                         ...(copy[0] ? { "content-encoding": copy[0] } : {}) });
    res.end(fs.readFileSync(file + copy[1]));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { origin: `http://127.0.0.1:${server.address().port}`, close: () => server.close() };
}

// ctx: {browser (puppeteer's), check(ok, what), site, source, out}.
export async function lighthouseTests(ctx) {
  const require = createRequire(path.join(ctx.source, "web/package.json"));
  const { default: lighthouse } = await import(pathToFileURL(require.resolve("lighthouse")).href);
  const server = await servePrecompressed(ctx.site);
  try {
    const port = Number(new URL(ctx.browser.wsEndpoint()).port);
    const result = await lighthouse(`${server.origin}/index.html`, {
      port, output: "json", logLevel: "error", onlyCategories: ["performance", "accessibility"],
      formFactor: "mobile", screenEmulation: { mobile: true, width: 390, height: 844, deviceScaleFactor: 3,
                                               disabled: false },
    });
    const report = result.lhr;
    fs.writeFileSync(path.join(ctx.out, "lighthouse.json"), JSON.stringify(report, null, 1));
    // What fell short, for the message: each audit scored below 1.
    const short = Object.values(report.audits)
      .filter((a) => a.score !== null && a.score < 1 && a.scoreDisplayMode !== "informative")
      .map((a) => `${a.id} ${a.score}${a.displayValue ? ` (${a.displayValue})` : ""}`).join(", ");
    const { performance, accessibility } = report.categories;
    ctx.check(!report.runtimeError, `Lighthouse ran: ${JSON.stringify(report.runtimeError)}`);
    ctx.check(performance.score >= 0.95, `Lighthouse's mobile performance score is ${performance.score}, ` +
              `not 0.95 or more; below 1: ${short}`);
    ctx.check(accessibility.score === 1, `Lighthouse's accessibility score is ${accessibility.score}, not 1; ` +
              `below 1: ${short}`);
  } finally {
    server.close();
  }
}
