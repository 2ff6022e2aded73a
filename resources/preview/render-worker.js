// The preview's renderer, a worker of the preview page: turns the Markdown
// into the HTML of its top-level blocks, away from the page's own thread, so
// that a document that takes long to render (or never finishes, or throws)
// holds up neither scrolling nor the page, and the page can stop it.
//
// It keeps the text it rendered last and one block per top-level token. A new
// text is rendered as an edit of the last one: only the blocks around the
// change are lexed again, from two blocks before it until the lexer comes back
// in step with the blocks after it. A change that adds or removes a reference
// definition (which changes the links of other blocks) renders everything.
//
// Messages from the page:
//   {id, kind: "text", text}                   the whole text
//   {id, kind: "edit", start, removed, inserted}  a change of the last text
// Messages to the page, in order; the page's list of blocks follows them:
//   {started: true}                              first, once the library is loaded
//   {id, from, to, blocks: [{type, raw, html, rawHtml}], done}
//       the blocks from..to (end excluded) are replaced by `blocks`; `done`
//       marks the last message for a request
//   {id, error}                                  the text cannot be rendered
'use strict';

// Without the Markdown library nothing can be rendered: every request is
// answered with the page's library failure.
let library = true;
try {
  importScripts('../web/marked/marked.umd.js');
} catch (error) {
  library = false;
}
postMessage({ started: true });

// A first screen's worth of text, rendered and sent before the rest of a long
// document.
const firstScreen = 32 * 1024;

// Heading ids: tags removed, lower case, only letters (of any script),
// digits, "_", blanks and "-" kept, trimmed, each run of blanks one "-".
function slugOf(text) {
  return String(text)
    .replace(/<[^>]*>/g, '')
    .toLowerCase()
    .replace(/[^\p{L}\p{N}\p{M}_\s-]/gu, '')
    .trim()
    .replace(/\s+/g, '-');
}

// Headings carry their id as a data attribute through the page's sanitiser
// and get it as their id afterwards: the sanitiser drops ids that equal a
// property of the document ("title", "links", "images"), which would leave
// such headings unreachable.
if (library) {
  marked.use({
    renderer: {
      heading({ tokens, depth, text }) {
        const slug = slugOf(text);
        return '<h' + depth + ' data-heading-id="' + slug + '" class="mt-4 mb-3 border-bottom pb-1 heading-node">'
          + this.parser.parseInline(tokens)
          + '<a href="#' + slug + '" class="header-anchor text-decoration-none" aria-hidden="true" data-heading-id="'
          + slug + '"><i class="bi bi-link-45deg"></i></a></h' + depth + '>\n';
      }
    }
  });
}

let text = '';
let tokens = [];
let offsets = [];          // where each token starts in `text`
let states = [];           // the inline state after each token
let links = Object.create(null);
// Whether the tokens hold the whole text, each token its own part of it.
// The lexer drops a repeated reference definition (and its text with it);
// such a document is always rendered whole.
let covering = true;

// The lexer carries a state from block to block: an inline <a> leaves the
// text after it in a link (no automatic links), an inline <pre>, <code>,
// <kbd> or <script> leaves it unescaped, until the closing tag. A state is
// written "link,raw" ("00" for neither).
const plainState = '00';

function stateOf(inline) {
  return (inline.inLink ? '1' : '0') + (inline.inRawBlock ? '1' : '0');
}

// Whether `visit` returns true for a token of `list` or a token inside one,
// in the order marked.walkTokens goes; it stops at the first. (walkTokens
// itself gathers what its calls return in a list it copies at each token:
// its time grows with the square of the number of tokens.)
function someToken(list, visit) {
  for (const token of list) {
    if (visit(token))
      return true;
    if (token.type === 'table') {
      for (const cell of token.header) {
        if (someToken(cell.tokens, visit))
          return true;
      }
      for (const row of token.rows) {
        for (const cell of row) {
          if (someToken(cell.tokens, visit))
            return true;
        }
      }
    } else if (token.type === 'list') {
      if (someToken(token.items, visit))
        return true;
    } else if (token.tokens && someToken(token.tokens, visit)) {
      return true;
    }
  }
  return false;
}

// The state a token leaves behind when it holds inline HTML, else null.
function ownState(token) {
  let state = null;
  someToken([token], function (inner) {
    if (inner.type === 'html' && !inner.block)
      state = stateOf(inner);
    return false;
  });
  return state;
}

function lex(source, knownLinks, state) {
  const lexer = new marked.Lexer(marked.defaults);
  Object.assign(lexer.tokens.links, knownLinks);
  lexer.state.inLink = state.charAt(0) === '1';
  lexer.state.inRawBlock = state.charAt(1) === '1';
  const made = lexer.lex(source);
  for (const token of made)
    token.ownState = ownState(token);
  made.covering = made.map(function (token) { return token.raw; }).join('') === source;
  return made;
}

function stateBefore(index) {
  return index > 0 ? states[index - 1] : plainState;
}

function hasDefinition(list) {
  return someToken(list, function (token) { return token.type === 'def'; });
}

// The block a token renders to, made once per token.
const blocks = new WeakMap();
function blockOf(token) {
  let block = blocks.get(token);
  if (!block) {
    const rawHtml = someToken([token], function (inner) { return inner.type === 'html'; });
    block = { type: token.type, raw: token.raw, html: marked.parser([token]), rawHtml: rawHtml };
    blocks.set(token, block);
  }
  return block;
}

// Two tokens of the same text can differ inside (a paragraph that took in
// the indented line after it keeps that line without its indent), so the
// HTML counts too.
function sameToken(a, b) {
  return a.type === b.type && a.raw === b.raw && blockOf(a).html === blockOf(b).html;
}

// The index of the token that holds `offset` (the last token for the end of
// the text).
function tokenAt(offset) {
  let low = 0;
  let high = tokens.length - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (offsets[middle] <= offset)
      low = middle;
    else
      high = middle - 1;
  }
  return low;
}

// Replaces tokens from..to with `made`, for `newText`; returns the message.
function replace(id, from, to, made, newText, done) {
  tokens = tokens.slice(0, from).concat(made, tokens.slice(to));
  offsets.length = tokens.length;
  states.length = tokens.length;
  let at = from > 0 ? offsets[from - 1] + tokens[from - 1].raw.length : 0;
  let state = stateBefore(from);
  for (let index = from; index < tokens.length; ++index) {
    offsets[index] = at;
    at += tokens[index].raw.length;
    state = tokens[index].ownState ?? state;
    states[index] = state;
  }
  text = newText;
  return { id: id, from: from, to: to, blocks: made.map(blockOf), done: done };
}

function renderAll(id, newText, done) {
  const made = lex(newText, Object.create(null), plainState);
  const count = tokens.length;
  links = Object.assign(Object.create(null), made.links);
  covering = made.covering;
  return replace(id, 0, count, Array.from(made), newText, done);
}

// How many lines the lexer looks past the end of a block to decide where it
// ends (a table's delimiter row, say): a change that near a block's end may
// change the block.
const lookahead = 4;

// Where the line `lines` lines before the one holding `offset` starts.
function linesBefore(source, offset, lines) {
  let at = offset;
  for (let line = 0; line <= lines && at > 0; ++line)
    at = source.lastIndexOf('\n', at - 1);
  return Math.max(0, at + 1);
}

// Where the line `lines` lines after the one holding `offset` ends.
function linesAfter(source, offset, lines) {
  let at = offset;
  for (let line = 0; line < lines && at >= 0 && at < source.length; ++line)
    at = source.indexOf('\n', at + 1);
  return at < 0 ? source.length : at;
}

// Lexes newText from `start` to `end`, which is where a token began before,
// looking ahead past `end` as the lexer would in the whole text. Returns the
// tokens up to `end`, or null when none ends there.
function lexUpTo(newText, start, end, state) {
  const context = end < newText.length ? linesAfter(newText, end, lookahead) : newText.length;
  const made = lex(newText.slice(start, context), links, state);
  const upTo = Array.from(made);
  let length = context - start;
  while (length > end - start && upTo.length > 0)
    length -= upTo.pop().raw.length;
  if (length !== end - start)
    return null;
  upTo.covering = made.covering;
  return upTo;
}

// The nearest bracket ("[" or "]", not escaped) before `offset` (step -1) or
// from it on (step 1), or -1.
function nearestBracket(source, offset, step) {
  for (let at = step < 0 ? offset - 1 : offset; at >= 0 && at < source.length; at += step) {
    const c = source.charCodeAt(at);
    if (c !== 0x5b && c !== 0x5d)
      continue;
    let escapes = 0;
    while (at - escapes > 0 && source.charCodeAt(at - escapes - 1) === 0x5c)
      ++escapes;
    if (escapes % 2 === 0)
      return at;
  }
  return -1;
}

function renderEdit(id, start, removed, inserted, done) {
  const newText = text.slice(0, start) + inserted + text.slice(start + removed);
  const count = tokens.length;
  if (count === 0 || !covering)
    return renderAll(id, newText, done);
  const delta = inserted.length - removed;
  const changeEnd = start + removed;
  // The lexer starts again at a block whose end the change cannot reach:
  // before the lines the lexer looks ahead from the blocks before the change,
  // and two blocks before it at least.
  // A reference definition's label may run over many lines, so a change
  // inside one can make (or unmake) a definition that starts at the "[" before
  // it and ends at the "]" after it.
  let from = Math.min(tokenAt(start) - 2, tokenAt(linesBefore(text, start, lookahead)));
  const opening = nearestBracket(text, start, -1);
  if (opening >= 0 && text.charAt(opening) === '[')
    from = Math.min(from, tokenAt(opening) - 1);
  from = Math.max(0, from);
  // It stops after the change once the last blocks it made are blocks there
  // were before, over at least as many lines as it looks ahead.
  let after = tokenAt(changeEnd);
  if (offsets[after] < changeEnd)
    ++after;
  let to = Math.max(after + 2, tokenAt(linesAfter(text, changeEnd, lookahead)) + 1);
  const closing = nearestBracket(text, changeEnd, 1);
  if (closing >= 0 && text.charAt(closing) === ']')
    to = Math.max(to, tokenAt(closing) + 3);
  to = Math.min(count, to);
  for (;;) {
    const end = to < count ? offsets[to] + delta : newText.length;
    const made = lexUpTo(newText, offsets[from], end, stateBefore(from));
    if (to < count && (!made || !inStep(made, from, to, after))) {
      to = Math.min(count, to + Math.max(2, to - from));
      continue;
    }
    if (!made.covering || hasDefinition(tokens.slice(from, to)) || hasDefinition(made))
      return renderAll(id, newText, done);
    return replace(id, from, to, made, newText, done);
  }
}

// Whether `made`, lexed from token `from` up to where token `to` starts, ends
// with the blocks before `to` as they were, for at least the lookahead's lines
// and two blocks, all of them after the change (which ends before token
// `after`), and leaves the state the blocks after it started from.
function inStep(made, from, to, after) {
  const state = made.reduce(function (current, token) { return token.ownState ?? current; }, stateBefore(from));
  if (state !== states[to - 1])
    return false;
  let lines = 0;
  let matched = 0;
  for (let index = to - 1, mine = made.length - 1; index >= after && mine >= 0; --index, --mine) {
    if (!sameToken(made[mine], tokens[index]))
      return false;
    ++matched;
    lines += tokens[index].raw.split('\n').length - 1;
    if (matched >= 2 && lines >= lookahead)
      return true;
  }
  return false;
}

function commonEdit(newText) {
  const limit = Math.min(text.length, newText.length);
  let start = 0;
  while (start < limit && text.charCodeAt(start) === newText.charCodeAt(start))
    ++start;
  let end = 0;
  while (end < limit - start && text.charCodeAt(text.length - 1 - end) === newText.charCodeAt(newText.length - 1 - end))
    ++end;
  return { start: start, removed: text.length - start - end, inserted: newText.slice(start, newText.length - end) };
}

function handle(request) {
  if (request.kind === 'edit') {
    postMessage(renderEdit(request.id, request.start, request.removed, request.inserted, true));
    return;
  }
  const newText = request.text;
  if (tokens.length > 0) {
    const edit = commonEdit(newText);
    postMessage(renderEdit(request.id, edit.start, edit.removed, edit.inserted, true));
    return;
  }
  // A long document: a first screen, then the rest as an edit that adds it.
  // The last two blocks of the first screen may still change with the text
  // after it, so they are left to the rest.
  const cut = newText.length > 2 * firstScreen ? newText.indexOf('\n\n', firstScreen) : -1;
  if (cut >= 0) {
    const screen = lex(newText.slice(0, linesAfter(newText, cut + 1, lookahead)), Object.create(null), plainState);
    const first = [];
    let length = 0;
    for (const token of screen) {
      if (length + token.raw.length > cut + 2)
        break;
      first.push(token);
      length += token.raw.length;
    }
    first.splice(-2);
    const kept = first.reduce(function (length, token) { return length + token.raw.length; }, 0);
    if (screen.covering && first.length > 0 && !hasDefinition(first)) {
      postMessage(replace(request.id, 0, 0, first, newText.slice(0, kept), false));
      postMessage(renderEdit(request.id, kept, 0, newText.slice(kept), true));
      return;
    }
  }
  postMessage(renderAll(request.id, newText, true));
}

onmessage = function (event) {
  if (!library) {
    postMessage({ id: event.data.id, error: 'The Markdown library is missing.', library: true });
    return;
  }
  try {
    handle(event.data);
  } catch (error) {
    postMessage({ id: event.data.id, error: String(error && error.message || error) });
  }
};
