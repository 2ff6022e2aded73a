// The preview's code highlighter, a worker of the preview page: highlights
// the text of a code block with highlight.js away from the page's own thread,
// where guessing the language of a block (every grammar tried in turn) would
// hold scrolling up for a tenth of a second and more.
//
// highlight.js comes with the grammars of common languages; the others load,
// all at once, when a code block needs one: a block in another language, one
// that embeds another, or one whose language is to be guessed (among every
// grammar).
//
// Messages from the page:
//   {id, classes, text}   a code block: its class names and those of its
//                         parent, and its text
// Messages to the page, one for each:
//   {id, html, classes}   the highlighted HTML and the class names to add, or
//   {id}                  when the block is not to be highlighted;
//                         either with `all: true` once every grammar is loaded
'use strict';

let loaded = 'none'; // then 'common', then 'all'

function load(file) {
  try {
    importScripts(file);
    return typeof hljs === 'object' && hljs !== null && typeof hljs.highlightElement === 'function';
  } catch (error) {
    return false;
  }
}

const needsGrammars = new Map(); // language → whether it needs more grammars

function embedsMissing(language, seen) {
  if (needsGrammars.has(language))
    return needsGrammars.get(language);
  const grammar = hljs.getLanguage(language);
  let missing = !grammar;
  const modes = new Set();
  const visit = function (mode) {
    if (missing || !mode || typeof mode !== 'object' || modes.has(mode))
      return;
    modes.add(mode);
    for (const embedded of [].concat(mode.subLanguage || [])) {
      if (embedded !== 'self' && !seen.has(embedded)) {
        seen.add(embedded);
        missing = missing || embedsMissing(embedded, seen);
      }
    }
    for (const key of ['contains', 'variants', 'starts']) {
      const value = mode[key];
      if (Array.isArray(value))
        value.forEach(visit);
      else
        visit(value);
    }
  };
  visit(grammar);
  needsGrammars.set(language, missing);
  return missing;
}

function wantsGrammars(classes) {
  const language = /\blang(?:uage)?-([\w-]+)\b/i.exec(classes)?.[1] ?? null;
  if (language !== null && /^no-?highlight$/i.test(language))
    return false;
  return language === null || embedsMissing(language, new Set([language]));
}

// highlight.js's own highlightElement() on a stand-in for the block, so that
// the language it picks, the HTML it makes and the classes it adds are those
// it would make in the page.
function highlight(classes, text) {
  const separator = classes.indexOf('\n');
  const added = [];
  const block = {
    className: classes.slice(0, separator),
    parentNode: { className: classes.slice(separator + 1) },
    dataset: {},
    children: [],
    textContent: text,
    innerHTML: '',
    classList: { add(name) { added.push(name); } }
  };
  hljs.highlightElement(block);
  return block.dataset.highlighted ? { html: block.innerHTML, classes: added } : null;
}

onmessage = function (event) {
  const { id, classes, text } = event.data;
  let made = null;
  try {
    if (loaded === 'none')
      loaded = load('highlight-common.min.js') ? 'common' : 'failed';
    // Without the other grammars, what there is highlights what it can.
    if (loaded === 'common' && wantsGrammars(classes)) {
      load('highlight-grammars.min.js');
      loaded = 'all';
    }
    if (loaded !== 'failed')
      made = highlight(classes, text);
  } catch (error) {
    made = null;
  }
  const reply = made ? { id: id, html: made.html, classes: made.classes } : { id: id };
  if (loaded === 'all')
    reply.all = true;
  postMessage(reply);
};
