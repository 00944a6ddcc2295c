// The program is fetched and compiled as soon as the page has first been
// drawn (page.js uses it): its bytes are most of what the page loads, and
// on a slow connection the page's own bar and text show first. Compiling
// as it arrives needs the server to call it application/wasm; from a
// server that does not, it is compiled once it has all arrived. A script
// of its own, run first of the page's deferred scripts: the page's policy
// runs no inline script.
"use strict";

// A page opened behind other tabs draws no frame: there it starts anyway.
window.quireWasm = new Promise((drawn) => {
  requestAnimationFrame(() => setTimeout(drawn));
  setTimeout(drawn, 100);
})
  .then(() => (WebAssembly.compileStreaming ? WebAssembly.compileStreaming(fetch("quire.wasm")).catch(() => null) : null))
  .then((compiled) => compiled || fetch("quire.wasm").then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b)));
