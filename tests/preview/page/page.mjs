// The preview page under Node: preview.html with its scripts and libraries
// as the program ships them, in a DOM made for it (jsdom), its workers run in
// contexts of their own, the host's calls answered as the host answers them.
// Its layout is a plain one (see layOut): the content's children one under
// the other, a stand as high as it says, any other child a line high, the
// view at the top of the page.
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';
import vm from 'node:vm';
import { changeBetween } from '../support.mjs';

// The DOM library is one of web/'s own (a development one).
const { JSDOM, ResourceLoader, VirtualConsole } = createRequire(new URL('../../../web/package.json', import.meta.url))('jsdom');

// What the page loads that a DOM without layout cannot use: the style
// sheets, and Bootstrap's scripts.
class Loader extends ResourceLoader {
  fetch(url, options) {
    if (url.endsWith('.css') || url.includes('/bootstrap/'))
      return Promise.resolve(Buffer.from(''));
    return super.fetch(url, options);
  }
}

// A port of a message channel: what is posted reaches the other side's
// `onmessage` in a later turn.
function channel() {
  const port1 = { onmessage: null };
  const port2 = { onmessage: null };
  port1.postMessage = (data) => setImmediate(() => port2.onmessage?.({ data }));
  port2.postMessage = (data) => setImmediate(() => port1.onmessage?.({ data }));
  return { port1, port2 };
}

// A worker's script in a context of its own, as a page's worker runs it.
function workerFor(page, address) {
  const file = new URL(address).pathname;
  const folder = path.dirname(file);
  // The highlighters made while they are held hold their answers.
  const held = page.heldAnswers !== null && file.endsWith('highlight-worker.js');
  const worker = { onmessage: null, onerror: null, ended: false, held };
  const context = vm.createContext({
    console, performance, onmessage: null,
    MessageChannel: function () { return channel(); },
    postMessage: (data) => {
      const answer = () => { if (!worker.ended) worker.onmessage?.({ data }); };
      if (worker.held && page.heldAnswers !== null)
        page.heldAnswers.push(answer);
      else
        setImmediate(answer);
    },
    importScripts: (...files) => {
      for (const name of files) {
        const script = path.resolve(folder, name);
        vm.runInContext(page.edit(script, fs.readFileSync(script, 'utf8')), context, { filename: script });
      }
    }
  });
  context.self = context;
  context.importScripts(path.basename(file));
  worker.postMessage = (data) => setImmediate(() => { if (!worker.ended) context.onmessage?.({ data }); });
  worker.terminate = () => { worker.ended = true; };
  return worker;
}

// The renderer runs on the page's own thread here, which a busy machine
// slows down as a whole: the time limit of a rendering, meant for a worker
// of its own, is lifted.
function unlimited(file, source) {
  if (!file.endsWith('/page/transport.js'))
    return source;
  if (!source.includes('function timeLimit() {'))
    throw new Error('transport.js has no timeLimit() to lift');
  return source.replace('function timeLimit() {', 'function timeLimit() {\n      return 1e9;');
}

export class Page {
  // Opens the page of the program's `resources` folder. `edit(file,
  // source)`, when given, may change a script a worker loads, and
  // `editPage(file, source)` one the page loads.
  static async open(resources, { edit = (file, source) => source, editPage = (file, source) => source } = {}) {
    const page = new Page();
    page.edit = edit;
    page.sent = [];
    page.errors = [];
    page.text = null;
    page.scrolledTo = [];
    page.heldAnswers = null;
    const folder = path.join(resources, 'preview');
    const html = fs.readFileSync(path.join(folder, 'preview.html'), 'utf8')
      .replaceAll('{{WEB}}', pathToFileURL(path.join(resources, 'web')).href)
      .replaceAll('{{PREVIEW}}', pathToFileURL(folder).href);
    const console = new VirtualConsole();
    console.on('jsdomError', (error) => page.errors.push(String(error.stack || error)));
    console.on('error', (...values) => page.errors.push(values.join(' ')));
    console.on('warn', (...values) => page.errors.push(values.join(' ')));
    console.on('log', (...values) => globalThis.console.log(...values));
    const ready = new Promise((resolve) => { page.needText = resolve; });
    class EditingLoader extends Loader {
      fetch(url, options) {
        const fetched = super.fetch(url, options);
        if (!url.startsWith('file:') || !url.endsWith('.js'))
          return fetched;
        const file = new URL(url).pathname;
        return fetched.then((buffer) => Buffer.from(editPage(file, unlimited(file, buffer.toString('utf8')))));
      }
    }
    const dom = new JSDOM(html, {
      url: pathToFileURL(path.join(folder, 'preview.html')).href, runScripts: 'dangerously',
      resources: new EditingLoader(), pretendToBeVisual: true, virtualConsole: console,
      beforeParse(window) { page.install(window); }
    });
    page.dom = dom;
    page.window = dom.window;
    page.document = dom.window.document;
    await ready;
    return page;
  }

  // What the page finds of the browser and the host.
  install(window) {
    const page = this;
    this.layOut(window);
    window.Worker = function (address) { return workerFor(page, address); };
    window.MessageChannel = function () { return channel(); };
    window.IntersectionObserver = class {
      observe() {}
      unobserve() {}
      disconnect() {}
    };
    window.ResizeObserver = class {
      constructor(callback) { page.resized = callback; }
      observe() {}
      disconnect() {}
    };
    // The DOM library writes nothing to a document it has opened: such a
    // document (the page's readers) parses what was written so far whole
    // after each write, as a parser that has read that far holds it.
    const { Document, DOMParser } = window;
    Document.prototype.open = function () {
      this.written = '';
      return this;
    };
    Document.prototype.write = function (...html) {
      this.written += html.join('');
      const parsed = new DOMParser().parseFromString(this.written, 'text/html');
      this.replaceChild(this.importNode(parsed.documentElement, true), this.documentElement);
    };
    window.CSS = { escape: (text) => text.replace(/[^\w-]/g, (c) => '\\' + c) };
    window.scrollTo = () => {};
    window.scrollBy = () => {};
    window.Element.prototype.scrollIntoView = function () { page.scrolledTo.push(this); };
    window.executeInTavloSync = () => '';
    window.executeInTavlo = (name, ...parameters) => {
      page.sent.push([name, ...parameters]);
      if (name === 'needText' && page.needText) {
        page.needText();
        page.needText = null;
      }
      if (name === 'needText' && parameters[0] >= 0 && page.text !== null)
        setImmediate(() => page.preview.update({ content: page.text, length: page.text.length }));
    };
  }

  // Where elements stand: a child of the content element below the one
  // before it (a stand as high as its style says, any other child
  // `lineHeight` high), an element inside one where that child stands.
  layOut(window) {
    const lineHeight = 24;
    let tops = null; // child of the content → [top, bottom], made anew once the children change
    const place = () => {
      const content = window.document.getElementById('content');
      if (!this.watching) {
        this.watching = new window.MutationObserver(() => { tops = null; });
        this.watching.observe(content, { childList: true });
      }
      tops = new Map();
      let y = 0;
      for (let child = content.firstElementChild; child !== null; child = child.nextElementSibling) {
        const height = child.style.height.endsWith('rem') ? 16 * parseFloat(child.style.height) : lineHeight;
        tops.set(child, [y, y + height]);
        y += height;
      }
    };
    window.Element.prototype.getBoundingClientRect = function () {
      if (tops === null)
        place();
      let child = this;
      while (child !== null && !tops.has(child))
        child = child.parentElement;
      const [top, bottom] = child === null ? [0, 0] : tops.get(child);
      return { top, bottom, left: 0, right: 800, width: 800, height: bottom - top, x: 0, y: top };
    };
  }

  // The answers of the highlighters the page makes from now on wait until
  // they are let go.
  holdHighlighter() {
    this.heldAnswers = [];
  }

  letHighlighterGo() {
    const held = this.heldAnswers ?? [];
    this.heldAnswers = null;
    held.forEach((answer) => setImmediate(answer));
  }

  get preview() {
    return this.window.marvolinPreview;
  }

  get content() {
    return this.document.getElementById('content');
  }

  // The page settles: the text rendered, shown as far as it is near, its
  // headings reported, its code highlighted.
  async settle() {
    for (let turns = 0; ; ++turns) {
      await new Promise((resolve) => setImmediate(resolve));
      if (this.preview.settled()) {
        // Twice in a row: a worker's answer may be on its way.
        await new Promise((resolve) => setTimeout(resolve, 5));
        if (this.preview.settled())
          return;
      }
      if (turns > 200000)
        throw new Error('the page does not settle');
    }
  }

  // Shows `text` as the host sends a new text, and waits until it is shown.
  async load(text) {
    this.text = text;
    this.preview.update({ content: text, length: text.length });
    await this.settle();
  }

  // Shows `text` as a change of the text shown, as the host sends it.
  async change(text) {
    const before = this.text;
    this.text = text;
    this.preview.edit({ length: before.length, ...changeBetween(before, text) });
    await this.settle();
  }

  // The last message of `name` the page sent the host, its parameters.
  last(name) {
    for (let at = this.sent.length - 1; at >= 0; --at) {
      if (this.sent[at][0] === name)
        return this.sent[at].slice(1);
    }
    return undefined;
  }

  // The heading tree as the host last had it, flat: [level, id, text].
  headings() {
    let tree = null;
    for (const [name, sent] of this.sent) {
      if (name === 'headings' && sent !== '')
        tree = sent;
    }
    const flat = [];
    const walk = (nodes) => nodes.forEach((node) => { flat.push([node.level, node.id, node.text]); walk(node.children); });
    walk(tree ?? []);
    return flat;
  }

  // What the host gets when it asks for the HTML (the export).
  async exported() {
    const id = 'export-' + this.sent.length;
    this.preview.sendHtml({ id });
    for (;;) {
      const found = this.sent.find((message) => message[0] === 'html' && message[1] === id);
      if (found)
        return found[2];
      await new Promise((resolve) => setImmediate(resolve));
    }
  }

  // The ids of the elements in `root`, in their order.
  static ids(root) {
    return Array.from(root.querySelectorAll('[id]'), (element) => element.id);
  }

  close() {
    this.window.close();
  }
}
