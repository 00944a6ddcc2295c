// The program is fetched and compiled from the very start, alongside
// everything else the page loads (page.js uses it). Compiling as it
// arrives needs the server to call it application/wasm; from a server
// that does not, it is compiled once it has all arrived. A script of its
// own, run first of the page's deferred scripts: the page's policy runs no
// inline script.
"use strict";

window.quireWasm = (WebAssembly.compileStreaming
  ? WebAssembly.compileStreaming(fetch("quire.wasm")).catch(() => null) : Promise.resolve(null))
  .then((compiled) => compiled || fetch("quire.wasm").then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b)));
