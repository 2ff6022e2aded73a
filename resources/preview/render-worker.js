// The preview's renderer, a worker of the preview page: turns the Markdown
// into the HTML of its top-level blocks, away from the page's own thread, so
// that a document that takes long to render (or never finishes, or throws)
// holds up neither scrolling nor the page, and the page can stop it.
//
// It keeps the document it rendered last (renderer/document.js): one block
// per top-level token. A new text is rendered as an edit of the last one
// (renderer/edits.js); a long text a step at a time (renderer/steps.js).
// What it hears and says, and in which form, is in protocol.js; its messages
// wait in renderer/outbox.js until the page can take them.
//
// This file takes the page's requests, in order, and renders each in turns.
'use strict';

importScripts('protocol.js', 'renderer/tokens.js', 'renderer/lexer.js', 'renderer/definitions.js',
              'renderer/blocks.js', 'renderer/document.js', 'renderer/edits.js', 'renderer/steps.js',
              'renderer/outbox.js');

// Without the Markdown library, or with one that lacks what the renderer
// relies on, nothing can be rendered: every request is answered with the
// page's library failure.
let libraryFault = '';
try {
  importScripts('../web/marked/marked.umd.js');
} catch (error) {
  libraryFault = 'The Markdown library is missing.';
}
if (!libraryFault) {
  const lacks = lexerLacks();
  try {
    if (lacks.length === 0)
      useMarkup();
  } catch (error) {
    lacks.push(String(error && error.message || error));
  }
  if (lacks.length > 0) {
    libraryFault = 'The Markdown library lacks what the preview relies on: ' + lacks.join('; ') + '.';
    console.error(libraryFault);
  }
}
postMessage({ started: true });

const rendered = newDocument();

// The text and the edit that makes `newText` of `oldText`: what lies between
// their common start and common end.
function commonEdit(oldText, newText) {
  const limit = Math.min(oldText.length, newText.length);
  let start = 0;
  while (start < limit && oldText.charCodeAt(start) === newText.charCodeAt(start))
    ++start;
  let end = 0;
  while (end < limit - start && oldText.charCodeAt(oldText.length - 1 - end) === newText.charCodeAt(newText.length - 1 - end))
    ++end;
  return { start: start, removed: oldText.length - start - end, inserted: newText.slice(start, newText.length - end) };
}

// Renders what a request asks for into `doc`, message by message: a
// generator, which yields where the worker may take a turn (see step()).
function* render(doc, request) {
  if (request.kind === MarvolinProtocol.requests.edit) {
    yield* renderEdit(doc, request.id, request.start, request.removed, request.inserted);
    return;
  }
  const newText = request.text;
  // A long document: a first screen, then the whole in steps. Both guess
  // definitions from the lines that read as one, found once (in a long text
  // of few definitions that takes a tenth of a second).
  let candidates = null;
  const guesses = function () {
    if (candidates === null)
      candidates = candidatesOf(newText);
    return candidates;
  };
  if (doc.tokens.length === 0)
    renderScreen(doc, request.id, newText, guesses);
  if (doc.linksGuessed || (doc.tokens.length === 0 && newText.length > 2 * stepLength)) {
    yield* renderInSteps(doc, request.id, newText, guesses());
    return;
  }
  if (doc.tokens.length > 0) {
    const edit = commonEdit(wholeText(doc), newText);
    yield* renderEdit(doc, request.id, edit.start, edit.removed, edit.inserted);
    return;
  }
  renderAll(doc, request.id, newText);
}

// The pieces of a text that is still coming.
let pieces = [];

// Requests wait in line while one is rendered in steps.
const requests = [];
let rendering = false;
const turns = new MessageChannel();
let afterTurn = null;
turns.port1.onmessage = function () { afterTurn(); };

onmessage = function (event) {
  const request = event.data;
  if (request.kind === MarvolinProtocol.requests.setup) {
    marks.code = request.codeMark;
    marks.heading = request.headingMark;
    return;
  }
  if (request.kind === MarvolinProtocol.requests.taken) {
    taken();
    return;
  }
  requests.push(request);
  nextRequest();
};

function nextRequest() {
  while (!rendering && requests.length)
    answer(requests.shift());
}

function failed(id, error) {
  post({ id: id, error: String(error && error.message || error) });
}

function answer(request) {
  // A long text comes in pieces: the first screen is shown from the first,
  // the rest once the last has come.
  if (request.kind === MarvolinProtocol.requests.start || request.kind === MarvolinProtocol.requests.more) {
    pieces = request.kind === MarvolinProtocol.requests.start ? [request.text] : pieces.concat(request.text);
    if (request.kind === MarvolinProtocol.requests.start && !libraryFault) {
      try {
        renderScreen(rendered, request.id, request.text, function () { return candidatesOf(request.text); });
      } catch (error) {
        failed(request.id, error);
      }
    }
    return;
  }
  if (request.kind === MarvolinProtocol.requests.last) {
    pieces.push(request.text);
    request = { id: request.id, kind: MarvolinProtocol.requests.text, text: pieces.join('') };
    pieces = [];
  }
  if (libraryFault) {
    post({ id: request.id, error: libraryFault, library: true });
    return;
  }
  rendering = true;
  step(request.id, render(rendered, request));
}

function step(id, steps) {
  try {
    if (!steps.next().done) {
      afterTurn = function () { step(id, steps); };
      turns.port2.postMessage(null);
      return;
    }
    post({ id: id, from: 0, to: 0, blocks: [], done: true });
  } catch (error) {
    failed(id, error);
  }
  rendering = false;
  nextRequest();
}
