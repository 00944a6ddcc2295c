// Lighthouse's mobile run over the site on a phone of 390 x 844 with touch,
// as a server that sends the build's precompressed copies serves it: the
// accessibility score must be 1, and the site's files must go compressed.
// The performance score is a measure of time, which a loaded machine
// lowers: bench/web_bench.mjs measures it, with its target of 0.95.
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

// Lighthouse's report of the mobile run. ctx: {browser (puppeteer's), site,
// source, out}; the report is also written to OUT/lighthouse.json.
export async function lighthouseReport(ctx) {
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
    fs.writeFileSync(path.join(ctx.out, "lighthouse.json"), JSON.stringify(result.lhr, null, 1));
    return result.lhr;
  } finally {
    server.close();
  }
}

// What fell short in a report, for a message: each audit scored below 1.
export function shortOf(report) {
  return Object.values(report.audits)
    .filter((a) => a.score !== null && a.score < 1 && a.scoreDisplayMode !== "informative")
    .map((a) => `${a.id} ${a.score}${a.displayValue ? ` (${a.displayValue})` : ""}`).join(", ");
}

// ctx: as lighthouseReport's, and check(ok, what).
export async function lighthouseTests(ctx) {
  const report = await lighthouseReport(ctx);
  ctx.check(!report.runtimeError, `Lighthouse ran: ${JSON.stringify(report.runtimeError)}`);
  const { accessibility } = report.categories;
  ctx.check(accessibility.score === 1, `Lighthouse's accessibility score is ${accessibility.score}, not 1; ` +
            `below 1: ${shortOf(report)}`);
  const compression = report.audits["uses-text-compression"];
  ctx.check(compression && compression.score === 1, `Lighthouse finds files sent uncompressed: ` +
            `${compression ? compression.displayValue : "no audit"}`);
}
