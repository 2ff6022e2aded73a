// The preview's code highlighter, a worker of the preview page (a page keeps
// several): highlights the text of a code block with highlight.js away from
// the page's own thread, where guessing the language of a block (every
// grammar tried in turn) would hold scrolling up for a tenth of a second and
// more, and for a minute on a block of megabytes.
//
// highlight.js comes with the grammars of common languages; the others load,
// all at once, when a code block needs one: a block in another language, one
// that embeds another, or one whose language is to be guessed (among every
// grammar).
//
// Guessing runs every grammar over the whole text and keeps the one that
// finds the most (highlight.js's highlightAuto). For a long block the page
// shares that out among its highlighters: each measures a few grammars
// (`relevance`), and one then highlights the block with the grammar chosen
// as highlightAuto chooses it (`finish`), so that the block comes out as
// highlight.js would make it in one go.
//
// Messages from the page:
//   {id, classes, text, later}
//                 a code block: its class names and those of its parent, and
//                 its text; with `later`, a block whose language is to be
//                 guessed is not highlighted but answered {id, guess: true,
//                 languages} (the grammars guessing tries, in its order)
//   {id, textId, text, languages}
//                 how much each of these grammars finds in the text (`text`
//                 given once for each `textId`, kept until forgotten)
//   {id, classes, text, languages, relevance}
//                 the block highlighted with the grammar guessing chooses,
//                 given what each grammar of `languages` found
//   {forget}      the text of that `textId` is no longer needed
// Messages to the page, one for each but the last:
//   {id, html, classes, ends, cuts, opens}
//                 the highlighted HTML, the class names to add, where a long
//                 block's HTML is cut into the parts it is shown in (and the
//                 spans open at each cut, or null when none is), and
//                 where each text of the highlighted code ends (in the code's
//                 text); or
//   {id}          when the block is not to be highlighted;
//   {id, relevance}
//                 for each grammar asked about, what it found (null when it
//                 failed);
//   each with `all: true` once every grammar is loaded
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

// Thrown, before highlight.js guesses the language of a block, when the
// page is to share the guessing out (see highlight()).
const guessLater = Object.freeze({});
let stopBeforeGuessing = false;
let plugged = false;

function plugIn() {
  if (plugged)
    return;
  plugged = true;
  // highlight.js tells its plug-ins the language it found for a block before
  // it highlights it: none when it is to guess.
  hljs.addPlugin({
    'before:highlightElement': function (about) {
      if (stopBeforeGuessing && !about.language)
        throw guessLater;
    }
  });
}

// highlight.js's own highlightElement() on a stand-in for the block, so that
// the language it picks, the HTML it makes and the classes it adds are those
// it would make in the page. With `later`, a block whose language is to be
// guessed gives `guessLater`; with `chosen`, guessing has only the grammars
// given there to try (see finish()).
function highlight(classes, text, later, chosen) {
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
  plugIn();
  stopBeforeGuessing = later;
  if (chosen)
    hljs.configure({ languages: chosen });
  try {
    hljs.highlightElement(block);
  } catch (error) {
    if (error === guessLater)
      return guessLater;
    throw error;
  } finally {
    stopBeforeGuessing = false;
    if (chosen)
      hljs.configure({ languages: null });
  }
  return block.dataset.highlighted ? { html: block.innerHTML, classes: added } : null;
}

// The grammars guessing tries, in the order it tries them.
function guessedAmong() {
  return hljs.listLanguages().filter(function (name) { return hljs.autoDetection(name); });
}

// What each of `languages` finds in `text`, as guessing measures it.
function relevanceOf(text, languages) {
  return languages.map(function (name) {
    try {
      return hljs.highlight(text, { language: name, ignoreIllegals: false }).relevance;
    } catch (error) {
      return null;
    }
  });
}

// The block highlighted as highlight.js guesses it, given what each grammar
// of `languages` found: the results sorted as highlightAuto sorts them, plain
// text first, and highlightElement() then left to choose between the first
// and plain text alone (which is what it would choose among them all).
function finish(classes, text, languages, relevance) {
  if (relevance.some(function (value) { return typeof value !== 'number'; }))
    return null;
  const results = [{ language: undefined, relevance: 0 }].concat(languages.map(function (name, index) {
    return { language: name, relevance: relevance[index] };
  }));
  const sorted = results.sort(function (a, b) {
    if (a.relevance !== b.relevance)
      return b.relevance - a.relevance;
    if (a.language && b.language) {
      if (hljs.getLanguage(a.language).supersetOf === b.language)
        return 1;
      else if (hljs.getLanguage(b.language).supersetOf === a.language)
        return -1;
    }
    return 0;
  });
  const best = sorted[0].language;
  return highlight(classes, text, false, best ? [best] : []);
}

// A long code block is shown in parts (see page/highlighting.js): from this
// length of text on, cut at the start of a line once a part holds
// `partLength` of text. The page cuts a block's text alone by the same rule.
const longCode = 64 * 1024;
const partLength = 8 * 1024;

// Where the highlighted HTML is cut into parts, after a line break once a
// part is long enough, or null; and the spans open at each cut, which the
// next part opens again (null when none is: the parts then read as the whole
// reads). A block inside one span from end to end (a comment left open, a
// string the grammar never closes) is cut too: laid out whole, a block of a
// megabyte holds the page for seconds.
const pieces = /<span\b[^>]*>|<\/span>|[^<]+/g;
function cutsOf(html, length) {
  if (length < longCode)
    return { cuts: null, opens: null };
  const cuts = [];
  const opens = [];
  const open = [];
  let since = 0; // text since the last cut, as written in the HTML
  pieces.lastIndex = 0;
  for (let match; (match = pieces.exec(html)) !== null;) {
    const piece = match[0];
    if (piece.charCodeAt(0) === 60) {
      if (piece.charCodeAt(1) === 47)
        open.pop();
      else
        open.push(piece);
      continue;
    }
    if (since + piece.length >= partLength) {
      for (let at = piece.indexOf('\n', Math.max(0, partLength - since - 1));
           at >= 0 && match.index + at + 1 < html.length; at = piece.indexOf('\n', at + partLength)) {
        cuts.push(match.index + at + 1);
        opens.push(open.join(''));
        since = -(at + 1);
      }
    }
    since += piece.length;
  }
  if (cuts.length === 0)
    return { cuts: null, opens: null };
  return { cuts: Uint32Array.from(cuts), opens: opens.some(Boolean) ? opens : null };
}

// Where each text of the highlighted code ends, in the code's text, as the
// page holds it (each part a text of its own where a cut goes through one):
// the page reads a block's texts (as a search goes through them) without
// parsing its HTML. A text is what stands between two tags, its references
// read; the parser leaves one of more than `textLimit` characters in several
// (not between the two halves of a surrogate pair).
const tags = /<[^>]*>/;
const references = /&(?:amp|lt|gt|quot|#x27);/g;
const textLimit = 65536;
function endsOf(html, cuts) {
  const ends = [];
  let at = 0;
  const bounds = cuts ? Array.from(cuts).concat(html.length) : [html.length];
  let from = 0;
  for (const to of bounds) {
    for (const part of html.slice(from, to).split(tags)) {
      if (part === '')
        continue;
      const text = part.replace(references, '&');
      for (let start = 0; start < text.length;) {
        let end = Math.min(text.length, start + textLimit);
        if (end < text.length && /[\udc00-\udfff]/.test(text.charAt(end)))
          --end;
        ends.push(at + end);
        start = end;
      }
      at += text.length;
    }
    from = to;
  }
  return Uint32Array.from(ends);
}

function ensureLoaded(classes) {
  if (loaded === 'none')
    loaded = load('highlight-common.min.js') ? 'common' : 'failed';
  // Without the other grammars, what there is highlights what it can.
  if (loaded === 'common' && (classes === null || wantsGrammars(classes))) {
    load('highlight-grammars.min.js');
    loaded = 'all';
  }
}

const texts = new Map(); // textId → text

onmessage = function (event) {
  const request = event.data;
  if (request.forget !== undefined) {
    texts.delete(request.forget);
    return;
  }
  const reply = { id: request.id };
  try {
    const measuring = request.textId !== undefined;
    ensureLoaded(measuring || request.relevance ? null : request.classes);
    if (loaded === 'failed') {
      // Nothing is highlighted.
    } else if (measuring) {
      if (request.text !== undefined)
        texts.set(request.textId, request.text);
      reply.relevance = relevanceOf(texts.get(request.textId) ?? '', request.languages);
    } else {
      const made = request.relevance
        ? finish(request.classes, request.text, request.languages, request.relevance)
        : highlight(request.classes, request.text, request.later === true, null);
      if (made === guessLater) {
        reply.guess = true;
        reply.languages = guessedAmong();
      } else if (made) {
        reply.html = made.html;
        reply.classes = made.classes;
        const { cuts, opens } = cutsOf(made.html, request.text.length);
        reply.cuts = cuts;
        reply.opens = opens;
        reply.ends = endsOf(made.html, cuts);
      }
    }
  } catch (error) {
    delete reply.relevance;
  }
  if (loaded === 'all')
    reply.all = true;
  const transfer = [reply.ends?.buffer, reply.cuts?.buffer].filter(Boolean);
  postMessage(reply, transfer);
};
