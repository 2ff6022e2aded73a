// The preview's renderer (render-worker.js) under Node, driven as the preview
// page drives it: the scripts it loads run in a context of their own, its
// lists of messages are applied to a list of blocks and answered ("taken"),
// and texts reach it as the host and the page send them (a long one in
// pieces, a change as an edit).
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { changeBetween } from '../support.mjs';

// The host's pieces of a long text: the first, and each after it.
const firstPiece = 128 * 1024;
const piece = 512 * 1024;

export class RendererPage {
  // `resources`: the folder of the program's resources. `edit(file, source)`,
  // when given, may change what a script the worker loads holds.
  constructor(resources, edit = (file, source) => source) {
    this.blocks = [];
    this.text = '';
    this.errors = [];
    this.nextId = 0;
    this.waiting = new Map();
    const folder = path.join(resources, 'preview');
    const context = vm.createContext({
      console, performance, MessageChannel, onmessage: null,
      postMessage: (data) => setImmediate(() => this.received(data)),
      importScripts: (...files) => {
        for (const name of files) {
          const file = path.resolve(folder, name);
          vm.runInContext(edit(file, fs.readFileSync(file, 'utf8')), context, { filename: file });
        }
      }
    });
    this.context = context;
    context.importScripts('render-worker.js');
    this.protocol = vm.runInContext('MarvolinProtocol', context);
    this.send({ kind: 'setup', codeMark: 'data-code-mark', headingMark: 'data-heading-mark' });
  }

  send(message) {
    this.context.onmessage({ data: message });
  }

  // Sends a request and waits until the renderer has answered it.
  request(message) {
    message.id = ++this.nextId;
    const answered = new Promise((resolve) => this.waiting.set(message.id, resolve));
    this.send(message);
    return answered;
  }

  received(data) {
    if (!Array.isArray(data))
      return;
    for (const message of data) {
      if (message.error !== undefined) {
        this.errors.push(message);
        this.waiting.get(message.id)?.();
        continue;
      }
      const made = this.protocol.unpack(message, (html, rawHtml, headings, kind, lines, characters) =>
        ({ html, rawHtml, headings, kind, lines, characters }));
      this.blocks.splice(message.from, message.to - message.from, ...made);
      if (message.done)
        this.waiting.get(message.id)?.();
    }
    this.send({ kind: 'taken' });
  }

  // Shows `text` whole, as a page that has nothing yet takes it.
  async load(text) {
    this.text = text;
    if (text.length <= piece)
      return this.request({ kind: 'text', text });
    let from = 0;
    for (let end = firstPiece; end < text.length; from = end, end += piece)
      this.send({ kind: from === 0 ? 'start' : 'more', id: from === 0 ? ++this.nextId : undefined, text: text.slice(from, end) });
    return this.request({ kind: 'last', text: text.slice(from) });
  }

  // Shows `text` as a change of the text shown: what lies between their
  // common start and end.
  async change(text) {
    const before = this.text;
    this.text = text;
    return this.request({ kind: 'edit', ...changeBetween(before, text) });
  }

  // Shows `text` rendered in one pass, all of it lexed at once.
  async onePass(text) {
    this.text = text;
    const id = ++this.nextId;
    const answered = new Promise((resolve) => this.waiting.set(id, resolve));
    this.context.onePass = { id, text };
    vm.runInContext('renderAll(rendered, onePass.id, onePass.text);'
                    + 'post({ id: onePass.id, from: 0, to: 0, blocks: [], done: true });', this.context);
    return answered;
  }
}
