// Writes the site's index.html with the program's first window in it: the
// page (page.html.in, filled in) is loaded into jsdom, the program's script
// and wasm run there as they do in a browser until main has shown its form,
// and the document is written out as it then stands. A browser then shows
// the window with nothing but the page while the script and the wasm are
// still coming; the program, started, takes the elements over (kit.js,
// kit_form_create) instead of making them.
//
// Usage: node snapshot.js PAGE SCRIPT WASM OUT   (jsdom: Debian's node-jsdom)
'use strict';

const fs = require('fs');
const {JSDOM, VirtualConsole} = require('jsdom');

const [pagePath, scriptPath, wasmPath, outPath] = process.argv.slice(2);
if (!outPath) {
  console.error('usage: snapshot.js PAGE SCRIPT WASM OUT');
  process.exit(2);
}

function fail(message) {
  console.error('snapshot.js: ' + message);
  process.exit(1);
}

// What the program says or throws while it starts fails the build: the
// page would not be the program's.
const said = new VirtualConsole();
for (const kind of ['error', 'warn', 'log', 'info'])
  said.on(kind, (...args) => fail('the program said (' + kind + '): ' + args.join(' ')));
said.on('jsdomError', (e) => fail(e.message + (e.detail ? ': ' + e.detail : '')));

// What jsdom lacks of a browser, as far as a program's start needs it:
// the wasm from its file, media queries that never change, 2D contexts
// that draw nothing (the browser makes such pixels anew) and boxes that
// open without being seen. Given before the page is parsed, as a browser
// has them.
function browserParts(w) {
  w.fetch = async () => new Response(fs.readFileSync(wasmPath), {
    headers: {'Content-Type': 'application/wasm'},
  });
  w.matchMedia = () => ({matches: false, addEventListener() {}, removeEventListener() {}});
  w.HTMLCanvasElement.prototype.getContext = function () {
    const ignore = () => ({data: new Uint8ClampedArray(0)});
    return new Proxy({}, {get: (own, key) => (key in own ? own[key] : ignore), set: () => true});
  };
  w.HTMLCanvasElement.prototype.toDataURL = () => 'data:,';
  w.HTMLDialogElement.prototype.showModal = function () {
    this.setAttribute('open', '');
  };
  w.HTMLDialogElement.prototype.close = function () {
    this.removeAttribute('open');
  };
}

const dom = new JSDOM(fs.readFileSync(pagePath, 'utf8'), {
  url: 'http://localhost/',
  runScripts: 'dangerously', // the page's inline script; its others are not fetched
  pretendToBeVisual: true,
  virtualConsole: said,
  beforeParse: browserParts,
});
const w = dom.window;

w.eval(fs.readFileSync(scriptPath, 'utf8'));

const started = Date.now();
(function wait() {
  const form = w.document.querySelector('#kit-window > .kit-form');
  if (w.Module && w.Module.calledRun && form) return write();
  if (Date.now() - started > 20000) fail('the program showed no window in 20 s');
  setTimeout(wait, 10);
})();

function write() {
  const d = w.document;
  // What the program tells a screen reader is news of the moment, and what
  // the kit marks on the page for its own, of this browser's run only.
  for (const live of d.querySelectorAll('.kit-live')) live.textContent = '';
  for (const name of Object.keys(d.documentElement.dataset))
    delete d.documentElement.dataset[name];
  // The program's script as the page asked for it (jsdom fetches none):
  // the page asks again, once it has shown the window.
  const program = d.getElementById('kit-program');
  if (!program) fail('the page did not ask for the program');
  program.remove();
  fs.writeFileSync(outPath, dom.serialize() + '\n');
  process.exit(0);
}
