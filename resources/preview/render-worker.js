// The preview's renderer, a worker of the preview page: turns the Markdown
// into the HTML of its top-level blocks, away from the page's own thread, so
// that a document that takes long to render (or never finishes, or throws)
// holds up neither scrolling nor the page, and the page can stop it.
//
// It keeps the text it rendered last and one block per top-level token. A new
// text is rendered as an edit of the last one: only the blocks around the
// change are lexed again, from two blocks before it until the lexer comes back
// in step with the blocks after it. A change that adds, removes or changes a
// reference definition lexes again the other blocks that name its label.
//
// Messages from the page:
//   {kind: "setup", codeMark, headingMark}     the attributes that mark the
//                                              code blocks and the headings
//                                              made here
//   {kind: "taken"}                            the page has taken the last
//                                              message: the next may come
//   {id, kind: "text", text}                   the whole text
//   {id, kind: "start", text}, {kind: "more", text}, {id, kind: "last", text}
//                                              the whole text in pieces; only
//                                              the last is answered as a
//                                              request (the first may bring
//                                              a first screen)
//   {id, kind: "edit", start, removed, inserted}  a change of the last text
// Messages to the page, in order, in lists (but the first), each list once
// the page has taken the one before; the page's list of blocks follows them:
//   {started: true}                              first, once the library is loaded
//   {id, from, to, html: [...], facts: Int32Array, done}
//       the blocks from..to (end excluded) are replaced by the blocks of
//       `html`, with three numbers each in `facts` (see packed()); `done`
//       marks the last message for a request (which changes nothing),
//       `screen` the first screen of a long document, `more` a part of a
//       longer message whose next part follows it at once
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

// The attribute the page looks for on the code blocks it highlights, named
// at random by the page, so that code a document writes as HTML (inside a
// <pre> it leaves open, say) is never taken for one.
let codeMark = '';
let headingMark = '';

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
// such headings unreachable. Their anchor is added then too: written into
// each of a long document's thousands of headings, it made a fifth of the HTML
// the page has to read before it shows anything.
if (library) {
  const plain = new marked.Renderer();
  marked.use({
    renderer: {
      heading({ tokens, depth, text }) {
        const slug = slugOf(text);
        return '<h' + depth + ' data-heading-id="' + slug + '" class="mt-4 mb-3 border-bottom pb-1 heading-node"'
          + (headingMark ? ' ' + headingMark + '=""' : '') + '>' + this.parser.parseInline(tokens) + '</h' + depth + '>\n';
      },
      code(token) {
        const html = plain.code(token);
        return codeMark ? '<pre><code ' + codeMark + '=""' + html.slice('<pre><code'.length) : html;
      }
    }
  });
}

let tokens = [];            // the top-level tokens of the text, each as its block (see newBlock())
// Two numbers for each token, each in a list of its own with room for more
// (see roomFor()): where it starts in the text (see offsetOf()), and the
// inline state after it (see stateOf()).
let offsets = new Int32Array(0);
let states = new Uint8Array(0);
// The tokens from `lagFrom` on start `lag` characters further on than
// `offsets` tells: an edit moves the start of every token after it, and
// moving them one by one took a long document's first edit tens of
// milliseconds (see moveOffsets()).
let lagFrom = 0;
let lag = 0;

function offsetOf(index) {
  return index >= lagFrom ? offsets[index] + lag : offsets[index];
}
// The reference definitions in force: the first of each label in the text,
// or for the first screen of a long document a guess (`linksGuessed`).
let links = Object.create(null);
let linksGuessed = false;
// Whether the tokens hold the whole text, each token its own part of it.
let covering = true;

// The lexer carries a state from block to block: an inline <a> leaves the
// text after it in a link (no automatic links) until a closing </a> or the
// end of a link or picture written in Markdown; an inline <pre>, <code>,
// <kbd> or <script> leaves it unescaped, until the closing tag. A state is
// a number, 2 for a link and 1 for unescaped text (0 for neither), as the
// lexer has it after a block.
const plainState = 0;

function stateOf(lexerState) {
  return (lexerState.inLink ? 2 : 0) | (lexerState.inRawBlock ? 1 : 0);
}

// Whether `visit` returns true for a token of `list` or a token inside one,
// in the order the lexer makes them; it stops at the first. `cell`, when
// given, is called for each table cell first. (marked.walkTokens gathers what
// its calls return in a list it copies at each token: its time grows with the
// square of the number of tokens.)
function someToken(list, visit, cell) {
  for (const token of list) {
    if (visit(token))
      return true;
    if (token.type === 'table') {
      for (const row of [token.header].concat(token.rows)) {
        for (const item of row) {
          if ((cell && cell(item)) || someToken(item.tokens, visit, cell))
            return true;
        }
      }
    } else if (token.type === 'list') {
      if (someToken(token.items, visit, cell))
        return true;
    } else if (token.tokens && someToken(token.tokens, visit, cell)) {
      return true;
    }
  }
  return false;
}

// The reference definitions inside a token, in order. (A definition is a
// label in brackets right before a colon: a token without one has none.)
const noDefinitions = Object.freeze([]);
function definitionsIn(token) {
  if (!token.raw.includes(']:'))
    return noDefinitions;
  const found = [];
  someToken([token], function (inner) {
    if (inner.type === 'def')
      found.push(inner);
    return false;
  });
  return found;
}

// The definitions in force for the tokens of `parts`, in order: the first
// definition of a label wins, as in marked.
function linksOf(parts) {
  const made = Object.create(null);
  for (const part of parts) {
    for (const token of part) {
      for (const definition of token.definitions)
        addLink(made, definition);
    }
  }
  return made;
}

// linksOf() for the tokens from..to replaced by tokens whose definitions
// are `own` (a long document's list is not copied for it). Every label
// defined before or after them is one of those in force now, unless those
// are a guess: once each of those and of `own` has turned up, the rest of
// the tokens can define none that is not known already (a long document of
// many definitions, of few labels, is read only up to where each is first
// defined).
function linksAround(from, to, own) {
  const made = Object.create(null);
  const labels = linksGuessed ? null : new Set(Object.keys(links));
  if (labels !== null) {
    for (const definition of own)
      labels.add(definition.tag);
  }
  let left = labels === null ? Infinity : labels.size;
  const add = function (definitions) {
    for (let at = 0; at < definitions.length; ++at) {
      if (addLink(made, definitions[at]) && (labels === null || labels.has(definitions[at].tag)))
        --left;
    }
  };
  for (let index = 0; index < from && left > 0; ++index)
    add(tokens[index].definitions);
  add(own);
  for (let index = to; index < tokens.length && left > 0; ++index)
    add(tokens[index].definitions);
  return made;
}

// Adds `definition` to the definitions in force `made` unless its label has
// one there already (the first wins); whether it did.
function addLink(made, definition) {
  if (definition.tag in made)
    return false;
  made[definition.tag] = { href: definition.href, title: definition.title };
  return true;
}

function definitionsOf(list) {
  return list.flatMap(function (token) { return token.definitions; });
}

function sameDefinitions(a, b) {
  return a.length === b.length && a.every(function (definition, index) {
    return definition.tag === b[index].tag && sameLink(definition, b[index]);
  });
}

function sameLink(a, b) {
  return a !== undefined && b !== undefined && a.href === b.href && a.title === b.title;
}

// The labels whose definition differs between `before` and `after`.
function changedLabels(before, after) {
  const changed = [];
  for (const label in before) {
    if (!sameLink(before[label], after[label]))
      changed.push(label);
  }
  for (const label in after) {
    if (!(label in before))
      changed.push(label);
  }
  return changed;
}

// The definitions marked consults for an inline text: each label written
// in brackets in it, as its own key (marked lists the keys for every text
// it lexes, which for a long document with many definitions takes far longer
// than the lexing itself), with every other definition still found through
// the prototype.
const labelAt = /\[(?=((?:\\[\s\S]|[^\[\]\\])*)\])/g;
function linksFor(source) {
  const own = Object.create(links);
  labelAt.lastIndex = 0;
  for (let match; (match = labelAt.exec(source)) !== null;) {
    if (match[1] in links)
      own[match[1]] = links[match[1]];
  }
  return own;
}

// The inline texts of a token: the lists of tokens the lexer fills in later.
function inlineListsOf(token, each) {
  someToken([token], function (inner) {
    if (inner.tokens)
      each(inner.tokens);
    return false;
  }, function (cell) {
    each(cell.tokens);
    return false;
  });
}

// Lexes `source` as a part of the text that starts in lexer state `state`.
// `linksAfter` gives the definitions in force once the part's own (the
// tokens made, each with its definitions) replace what it stands for. The
// tokens come back with the state after each (`states`) and whether they hold
// the whole source (`covering`).
function lex(source, state, linksAfter) {
  const lexing = blockLex(source, state, linksAfter);
  inlineLex(lexing, lexing.made.length);
  lexing.made.covering = covers(lexing.made, source);
  return lexing.made;
}

// The first half of lex(): the blocks of `source`, their definitions and the
// definitions in force; their inline texts wait for inlineLex().
function blockLex(source, state, linksAfter) {
  const lexer = new marked.Lexer(marked.defaults);
  // Block lexing sees no definition as known, so that it keeps each one as a
  // token: marked drops a repeated one, text and all, which would leave the
  // tokens short of the text.
  lexer.tokens.links = new Proxy(Object.create(null), { get() { return undefined; } });
  lexer.blockTokens(source, lexer.tokens);
  const made = Array.from(lexer.tokens);
  for (const token of made)
    token.definitions = definitionsIn(token);
  links = linksAfter(made);

  // The inline texts, in the order the lexer queued them, each with the
  // top-level token it belongs to. A text the lexer queued for a token it then
  // made again (a quote that took in a lazy line) belongs to the token after
  // it.
  const owners = new Map();
  made.forEach(function (token, index) {
    inlineListsOf(token, function (list) { owners.set(list, index); });
  });
  const queue = lexer.inlineQueue;
  const owner = new Array(queue.length);
  for (let at = queue.length - 1, next = made.length - 1; at >= 0; --at) {
    const known = owners.get(queue[at].tokens);
    next = known === undefined ? next : known;
    owner[at] = next;
  }
  lexer.inlineQueue = [];
  lexer.state.inLink = (state & 2) !== 0;
  lexer.state.inRawBlock = (state & 1) !== 0;
  made.states = [];
  return { lexer: lexer, made: made, queue: queue, owner: owner, at: 0 };
}

// The second half: the inline texts of the blocks up to `end` (excluded)
// that are not lexed yet, with the state after each block.
function inlineLex(lexing, end) {
  const { lexer, made, queue, owner } = lexing;
  for (let index = made.states.length; index < end; ++index) {
    for (; lexing.at < queue.length && owner[lexing.at] <= index; ++lexing.at) {
      const text = queue[lexing.at];
      lexer.tokens.links = linksFor(text.src);
      lexer.inlineTokens(text.src, text.tokens);
    }
    made.states.push(stateOf(lexer.state));
  }
}

// Whether the tokens of `made` hold `source` from `at` to its end, each
// its own part of it.
function covers(made, source, at = 0) {
  return heldUpTo(made, source, at) === source.length;
}

// Where the text the tokens of `made` hold ends in `source`, which they
// hold from `at` on, each its own part of it; -1 when they do not.
function heldUpTo(made, source, at) {
  for (const token of made) {
    if (!source.startsWith(token.raw, at))
      return -1;
    at += token.raw.length;
  }
  return at;
}

// How many tokens at the start of `list` (tokens in a row) lie wholly within
// its first `length` characters.
function countWithin(list, length) {
  let count = 0;
  for (let held = 0; count < list.length && held + list[count].raw.length <= length; ++count)
    held += list[count].raw.length;
  return count;
}

// How much of the text `list` (tokens in a row) holds.
function lengthOf(list) {
  let length = 0;
  for (const token of list)
    length += token.raw.length;
  return length;
}

function stateBefore(index) {
  return index > 0 ? states[index - 1] : plainState;
}

// A token's block: its HTML, whether it holds raw HTML or a heading, and
// what the page guesses its height from before it is shown (its kind, its
// lines and its characters). It takes the token's place in `tokens`: it keeps
// the token's type, text and definitions, all that is asked of a token
// that is not lexed again, and is its own block. (A long document's tokens,
// kept beside their blocks, were hundreds of thousands of objects more for
// the collector to carry from one generation to the next.)
function newBlock(token, html, rawHtml, headings) {
  const raw = token.raw;
  let lines = 1;
  for (let at = raw.indexOf('\n'); at >= 0 && at < raw.length - 1; at = raw.indexOf('\n', at + 1))
    ++lines;
  const block = { type: token.type, raw: raw, definitions: token.definitions, html: html, rawHtml: rawHtml,
                  headings: headings, lines: lines, rendered: null };
  block.rendered = block;
  return block;
}

// The block a token renders to, made once per token and kept on it (a
// WeakMap of hundreds of thousands of tokens costs the collector more than
// the rendering). Blank lines render to nothing, and the blank lines of one
// short text share one block: they are half the blocks of a long document.
// (A text that short is the engine's own copy, not a part of the document's
// text that would keep all of it.)
const parser = library ? new marked.Parser(marked.defaults) : null;
const blankBlocks = new Map();
function blockOf(token) {
  let block = token.rendered;
  if (!block) {
    if (token.type === 'space') {
      block = blankBlocks.get(token.raw);
      if (block === undefined) {
        block = newBlock(token, '', false, false);
        if (token.raw.length <= 8)
          blankBlocks.set(token.raw, block);
      }
    } else {
      // Raw HTML is text of the document's own, and starts with a "<". The
      // rest of the HTML is the renderer's, in lower case.
      const rawHtml = token.raw.includes('<') && someToken([token], function (inner) { return inner.type === 'html'; });
      const html = parser.parse([token]);
      block = newBlock(token, html, rawHtml, token.type === 'heading' || (rawHtml ? /<h[1-6]/i : /<h[1-6]/).test(html));
    }
    token.rendered = block;
    // What the block was rendered from (the inline tokens, a list's items, a
    // table's cells) is not needed again, and would hold the tokens of a long
    // change at half as much memory again until they give way to their
    // blocks.
    if (token.tokens !== undefined)
      token.tokens = undefined;
    if (token.items !== undefined)
      token.items = undefined;
    if (token.header !== undefined)
      token.header = undefined;
    if (token.rows !== undefined)
      token.rows = undefined;
    if (token.text !== undefined)
      token.text = undefined;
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
    if (offsetOf(middle) <= offset)
      low = middle;
    else
      high = middle - 1;
  }
  return low;
}

// `list` with the items from..to replaced by those of `items`, in place: a
// long change does not copy a long document's lists (nor spread its items
// as arguments).
function spliced(list, from, to, items) {
  if (items.length <= 1024) {
    list.splice(from, to - from, ...items);
    return list;
  }
  const tail = list.length - to;
  const end = from + items.length;
  if (end > to) {
    for (let index = to; index < end; ++index)
      list.push(items[0]);
    for (let index = tail - 1; index >= 0; --index)
      list[end + index] = list[to + index];
  } else {
    for (let index = 0; index < tail; ++index)
      list[end + index] = list[to + index];
    list.length = end + tail;
  }
  for (let index = 0; index < items.length; ++index)
    list[from + index] = items[index];
  return list;
}

// `list`, a typed array of which the first `length` numbers are in use,
// with those from `to` on moved to `from + count`: room for `count` numbers
// at `from` in place of those from..to. A list without room enough, or with
// far more than it needs, gives way to one with room for half as many again.
// (The numbers after a long change move in one copy: moved one by one, in
// code the engine had not yet made fast, they took a long paste 20 ms.)
function roomFor(list, length, from, to, count) {
  const end = from + count;
  const needed = length - (to - from) + count;
  if (needed <= list.length && (needed >= list.length >> 2 || list.length <= 1024)) {
    list.copyWithin(end, to, length);
    return list;
  }
  const made = new list.constructor(Math.max(1024, needed + (needed >> 1)));
  made.set(list.subarray(0, from));
  made.set(list.subarray(to, length), end);
  return made;
}

// The starts of tokens from..to given way to `made`: theirs, and those of the
// tokens after them, as much further on as the text grew. Those after them
// take it as the lag, and the tokens between this change and the last (most
// often few) take on the lag that lies between them, so that one lag stands
// for the tokens after both.
function moveOffsets(from, to, made) {
  const count = tokens.length;
  const start = from > 0 ? offsetOf(from - 1) + tokens[from - 1].raw.length : 0;
  const end = to < count ? offsetOf(to) : textLength();
  if (lag !== 0 && lagFrom < to) {
    for (let index = lagFrom; index < from; ++index)
      offsets[index] += lag;
  } else if (lag !== 0) {
    for (let index = to; index < lagFrom; ++index)
      offsets[index] -= lag;
  }
  offsets = roomFor(offsets, count, from, to, made.length);
  let at = start;
  for (let index = 0; index < made.length; ++index) {
    offsets[from + index] = at;
    at += made[index].raw.length;
  }
  lagFrom = from + made.length;
  lag = to < count ? lag + at - end : 0;
}

// The text, joined from the tokens when it is needed whole: an edit needs
// only the part around it. Null while it is to be joined anew.
let text = '';

function wholeText() {
  if (text === null)
    text = tokens.map(function (token) { return token.raw; }).join('');
  return text;
}

function textLength() {
  const last = tokens.length - 1;
  return last < 0 ? 0 : offsetOf(last) + tokens[last].raw.length;
}

// Replaces tokens from..to with `made`, a list of the caller's own whose
// tokens give way to their blocks in it; returns the message, which tells
// the tokens made as `made` and `count` (what goes to the page may differ:
// the first `shown` of them, blocks already, are on the page already, and go
// without their blocks). `newText`, when given, is the whole text they make.
function replace(id, from, to, made, newText, shown = 0) {
  const count = tokens.length;
  moveOffsets(from, to, made);
  for (let index = shown; index < made.length; ++index)
    made[index] = blockOf(made[index]);
  tokens = spliced(tokens, from, to, made);
  states = roomFor(states, count, from, to, made.length);
  states.set(made.states, from);
  text = newText === undefined ? null : newText;
  return { id: id, from: from + shown, to: to, blocks: shown ? made.slice(shown) : made, done: false, made: from,
           count: made.length };
}

function renderAll(id, newText) {
  const made = lex(newText, plainState, function (own) { return linksOf([own]); });
  covering = made.covering;
  linksGuessed = false;
  post(replace(id, 0, tokens.length, made, newText));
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

// Lexes `source` from `start` to `end`, which is where token `to` began
// before, looking ahead up to `context` as the lexer would in the whole text;
// the tokens from..to give way to what it makes. Returns the tokens up to
// `end`, or null when none ends there.
//
// A long change (`stream`, whose `until` is where the inserted text ends in
// `source`) sends most of its blocks to the page while it lexes (see
// streamed()); when a definition it makes turns out to change the
// definitions they were lexed with, the tokens come back `stale`.
function* lexUpTo(source, start, end, context, from, to, stream) {
  // The definitions in force stay as they are while the blocks lexed again
  // define the same labels as before, in the same order (the first of each
  // label wins).
  const before = linksGuessed ? null : definitionsOf(tokens.slice(from, to));
  const part = source.slice(start, context);
  // A try after the first goes on from the steps the first one lexed and
  // sent, from the same block: they hold the same text, lexed alike.
  let ahead = null;
  if (stream && stream.ahead !== undefined && stream.from === from)
    ahead = stream.ahead;
  else if (stream)
    ahead = stream.ahead = yield* streamed(part, stream.until - start, from, stream);
  // The blocks lexed past `end`, only for the lexer to look ahead, are those
  // after `to` again (or the try fails), and may be cut short: their
  // definitions are theirs.
  const lexed = ahead ? ahead.lexed : 0;
  const lexing = blockLex(part.slice(lexed), ahead ? ahead.state : stateBefore(from), function (own) {
    const count = countWithin(own, end - start - lexed);
    const mine = definitionsOf(count < own.length ? own.slice(0, count) : own);
    const defined = ahead ? ahead.definitions.concat(mine) : mine;
    if (before !== null && sameDefinitions(before, defined))
      return links;
    return linksAround(from, to, defined);
  });
  inlineLex(lexing, lexing.made.length);
  let made = lexing.made;
  const covering = (!ahead || ahead.covering) && covers(made, part, lexed);
  if (ahead) {
    const states = ahead.states.concat(made.states);
    made = ahead.concat(made);
    made.states = states;
    made.stale = changedLabels(ahead.links, links).length > 0;
  }
  made.covering = covering;
  // The list is this call's own: the blocks past `end` are cut off it (a
  // long insertion's are not copied once more for it).
  let length = context - start;
  let count = made.length;
  while (length > end - start && count > 0)
    length -= made[--count].raw.length;
  if (length !== end - start)
    return null;
  made.length = count;
  made.states.length = count;
  return made;
}

// The start of `part`, up to a step before `until`, lexed a step at a time,
// each step's blocks sent to the page as they are made (as a whole document
// does, instead of keeping the page waiting until the whole change is lexed):
// they go in before block `from` + `stream.sent`, and the blocks from..to,
// which still follow them on the page, give way once it is known where the
// lexer comes back in step. A step is lexed with the definitions in force
// before the change. It ends after a blank line two blocks or more before
// the end of its text, where the lexer starts afresh as it would go on (it
// looks back at the block before only when that is no blank line). Returns
// the blocks, with their states, the state after them, how much of `part`
// they hold (`lexed`) and whether they hold it each its own part
// (`covering`), the definitions they make (`definitions`) and those they
// were lexed with (`links`); null for none.
function* streamed(part, until, from, stream) {
  const ahead = [];
  ahead.states = [];
  ahead.definitions = [];
  ahead.links = links;
  ahead.lexed = 0;
  ahead.covering = true;
  ahead.state = stateBefore(from);
  stream.from = from;
  for (;;) {
    // The last step is cut short, to leave about two short steps of the
    // insertion: all that is left after it is lexed in the turn the page
    // waits through (a whole step more made that turn half as long again).
    const reach = Math.min(ahead.lexed + (ahead.length ? stepLength : shortStepLength), until - 2 * shortStepLength);
    const cut = part.indexOf('\n\n', reach);
    if (reach < ahead.lexed + shortStepLength / 2 || cut < 0 || cut + shortStepLength > until)
      break;
    const lexing = lexStep(part, ahead.lexed, ahead.state, cut);
    const made = lexing.made;
    const count = lexing.count;
    if (count <= 0)
      break;
    inlineLex(lexing, count);
    const kept = made.slice(0, count).map(blockOf);
    post({ id: stream.id, from: from + ahead.length, to: from + ahead.length, blocks: kept, done: false, more: true });
    ahead.covering = ahead.covering && heldUpTo(kept, part, ahead.lexed) >= 0;
    for (let index = 0; index < count; ++index) {
      ahead.push(kept[index]);
      ahead.states.push(made.states[index]);
      ahead.lexed += kept[index].raw.length;
      for (const definition of kept[index].definitions)
        ahead.definitions.push(definition);
    }
    ahead.state = ahead.states[ahead.length - 1];
    stream.sent = ahead.length;
    stream.made = ahead[0];
    yield;
  }
  return ahead.length > 0 ? ahead : null;
}

// The blocks of one step of `source` lexed in steps, from `at` in lexer
// state `state`, with the definitions in force, to the blank line at `cut`
// and as many lines after it as the lexer looks ahead; `count` tells how many
// the step keeps: those wholly before `cut` but the last two, back to the last
// blank line (none: no step ends there). Without a `cut`, the rest of
// `source`, all of it kept.
function lexStep(source, at, state, cut) {
  const lexing = blockLex(source.slice(at, cut < 0 ? source.length : linesAfter(source, cut + 1, lookahead)), state,
                          function () { return links; });
  const made = lexing.made;
  if (cut < 0) {
    lexing.count = made.length;
    return lexing;
  }
  let count = countWithin(made, cut - at) - 2;
  while (count > 0 && made[count - 1].type !== 'space')
    --count;
  lexing.count = count;
  return lexing;
}

// The nearest bracket ("[" or "]", not escaped) before `offset` (step -1) or
// from it on (step 1), or -1; -2 when `source` is part of a longer text and
// the backslashes before a bracket reach its start (those before it decide).
function nearestBracket(source, offset, step, part) {
  for (let at = step < 0 ? offset - 1 : offset; at >= 0 && at < source.length; at += step) {
    const c = source.charCodeAt(at);
    if (c !== 0x5b && c !== 0x5d)
      continue;
    let escapes = 0;
    while (at - escapes > 0 && source.charCodeAt(at - escapes - 1) === 0x5c)
      ++escapes;
    if (part && escapes > 0 && at - escapes === 0)
      return -2;
    if (escapes % 2 === 0)
      return at;
  }
  return -1;
}

// The text with `removed` characters at `start` replaced by `inserted`.
function edited(start, removed, inserted) {
  const whole = wholeText();
  return whole.slice(0, start) + inserted + whole.slice(start + removed);
}

// Lexes again the blocks around a change of `removed` characters at `start`
// into `inserted`; returns the message, or null when the tokens no longer
// hold the text. It reads only the text of the blocks around the change, and
// of more of them when what it looks for lies further: a long document's
// whole text is not copied for each edit.
function* relex(id, start, removed, inserted) {
  // Where the last try had to go on to: a wider window starts there, and
  // does not lex a long insertion again for each of the steps before.
  // A long insertion's first try sends its blocks as it lexes them (see
  // lexUpTo()): `sent` counts those on the page.
  const reached = { to: 0, stream: inserted.length > 2 * stepLength ? { id: id, sent: 0, until: 0 } : null };
  for (let reach = 16; ; reach *= 4) {
    const made = yield* relexWithin(id, start, removed, inserted, Math.max(0, tokenAt(start) - reach),
                                    Math.min(tokens.length, tokenAt(start + removed) + 1 + reach), reached);
    if (made !== undefined)
      return made;
  }
}

// relex() with the text of tokens first..last; undefined when it needs more.
function* relexWithin(id, start, removed, inserted, first, last, reached) {
  const count = tokens.length;
  const fromStart = first === 0;
  const toEnd = last === count;
  const base = offsetOf(first);
  const old = tokens.slice(first, last).map(function (token) { return token.raw; }).join('');
  const changeEnd = start + removed;
  const delta = inserted.length - removed;
  const source = old.slice(0, start - base) + inserted + old.slice(changeEnd - base);
  // The lexer starts again at a block whose end the change cannot reach:
  // before the lines the lexer looks ahead from the blocks before the change,
  // and two blocks before it at least.
  // A reference definition's label may run over many lines, so a change
  // inside one can make (or unmake) a definition that starts at the "[" before
  // it and ends at the "]" after it.
  const back = linesBefore(old, start - base, lookahead);
  const opening = nearestBracket(old, start - base, -1, !fromStart);
  if (!fromStart && (back === 0 || opening < 0))
    return undefined;
  let from = Math.min(tokenAt(start) - 2, tokenAt(base + back));
  if (opening >= 0 && old.charAt(opening) === '[')
    from = Math.min(from, tokenAt(base + opening) - 1);
  from = Math.max(0, from);
  // It stops after the change once the last blocks it made are blocks there
  // were before, over at least as many lines as it looks ahead.
  let after = tokenAt(changeEnd);
  if (offsetOf(after) < changeEnd)
    ++after;
  const forward = linesAfter(old, changeEnd - base, lookahead);
  const closing = nearestBracket(old, changeEnd - base, 1, !fromStart);
  if (!toEnd && (forward === old.length || closing < 0))
    return undefined;
  let to = Math.max(after + 2, tokenAt(base + forward) + 1);
  if (closing >= 0 && old.charAt(closing) === ']')
    to = Math.max(to, tokenAt(base + closing) + 3);
  // A long insertion is lexed with some of the text after it, where the
  // lexer comes back in step with the blocks there most of the time (a fence
  // or HTML block it leaves open takes in what follows). One sent in steps is
  // lexed again from its last step only when a try falls short (see
  // lexUpTo()): it takes a short step of that text (see shortStepLength).
  // Another takes a quarter of its length, lexed once, instead of once too
  // short and then once more.
  const tail = reached.stream ? shortStepLength : inserted.length / 4;
  to = Math.min(count, Math.max(to, reached.to, tokenAt(changeEnd + tail) + 1));
  if (from < first)
    return undefined;
  const before = links;
  for (;;) {
    const end = (to < count ? offsetOf(to) : textLength()) + delta - base;
    const context = end < source.length ? linesAfter(source, end, lookahead) : source.length;
    if (to > last || (!toEnd && context === source.length)) {
      links = before;
      return undefined;
    }
    const stream = reached.stream;
    if (stream)
      stream.until = start + inserted.length - base;
    const made = yield* lexUpTo(source, offsetOf(from) - base, end, context, from, to,
                                stream && (stream.sent === 0 || stream.from === from) ? stream : null);
    const sent = stream ? stream.sent : 0;
    if (to < count && (!made || !inStep(made, from, to, after))) {
      links = before;
      // Each try reads twice as many of the blocks after the change as the
      // last (those a long cut took away are none of them), and lexes the
      // whole insertion again: after a long one, the next try reaches a
      // quarter of that length further at least.
      const lexed = context - (offsetOf(from) - base);
      to = Math.min(count, Math.max(to + Math.max(2, to - after), tokenAt(offsetOf(to) + lexed / 4) + 1));
      reached.to = to;
      continue;
    }
    if (!made.covering) {
      links = before;
      // The page drops the blocks sent meanwhile: it is to take the whole
      // text anew.
      if (sent > 0)
        post({ id: id, from: stream.from, to: stream.from + sent, blocks: [], done: false });
      return null;
    }
    linksGuessed = false;
    // The blocks this try sent stay as they are; those an earlier try sent
    // go with the blocks they stood before.
    const streamedHere = sent > 0 && stream.made === made[0];
    const kept = keptAfter(made, from, to, after, streamedHere ? sent : 0);
    const message = replace(id, from, to - kept, made, undefined, streamedHere ? sent : 0);
    // The blocks sent while the change was lexed that know only the
    // definitions from before it (renderEdit() lexes again those that name
    // a label it changed).
    message.unlinked = streamedHere && made.stale ? sent : 0;
    if (sent > 0) {
      message.to += sent;
      if (!streamedHere && stream.from < from) {
        message.blocks = tokens.slice(stream.from, from).map(blockOf).concat(message.blocks);
        message.from = stream.from;
      }
    }
    return message;
  }
}

// Cuts off `made` (a list of the caller's own) the blocks at its end that
// came out as the blocks before `to` were, after the change (which ends
// before token `after`), each from the same state, and returns how many:
// those stay, and the page takes in only what changed (the text lexed after
// a long insertion runs to a quarter of its length). The list is cut, not
// copied: a long insertion's is as long as the insertion.
function keptAfter(made, from, to, after, sent) {
  let count = made.length;
  let end = to;
  while (count > sent && end > after && sameToken(made[count - 1], tokens[end - 1])
         && (count > 1 ? made.states[count - 2] : stateBefore(from)) === stateBefore(end - 1)) {
    --count;
    --end;
  }
  const kept = made.length - count;
  made.length = count;
  made.states.length = count;
  return kept;
}

// The blocks for a change of the text: those around it, then those that name
// a label whose definition the change made, changed or removed.
function* renderEdit(id, start, removed, inserted) {
  if (tokens.length === 0 || !covering) {
    renderAll(id, edited(start, removed, inserted));
    return;
  }
  const before = links;
  const first = yield* relex(id, start, removed, inserted);
  if (!first) {
    renderAll(id, edited(start, removed, inserted));
    return;
  }
  post(first);
  yield* relink(id, changedLabels(before, links), first.made + first.unlinked, first.made + first.count, tokens.length);
}

// Lexes again the blocks before `end` that name one of the labels `changed`
// (their definitions changed since they were lexed), but those from
// skipFrom..skipTo, which know them already.
function* relink(id, changed, skipFrom, skipTo, end) {
  if (changed.length === 0)
    return;
  const bracketed = changed.map(function (label) { return '[' + label + ']'; });
  // The longest part of each without blanks, which the text holds as it
  // is once in lower case: only a text that holds one has its blanks folded.
  const keys = bracketed.map(function (label) {
    return label.split(/\s/).reduce(function (longest, part) { return part.length > longest.length ? part : longest; });
  });
  // The blocks the change lexed again already know the new definitions, and
  // so do those lexed again here: they stand in one range, which grows as a
  // block lexed again reaches into it (a long document's first screen is
  // lexed with guessed definitions, and its last blocks reach into the rest;
  // were the range dropped then, every block of the rest that names a label
  // would be lexed again, one message each).
  for (let index = nextNaming(bracketed, keys, 0, end, skipFrom, skipTo); index >= 0;
       index = nextNaming(bracketed, keys, index, end, skipFrom, skipTo)) {
    const message = yield* relex(id, offsetOf(index), 0, '');
    if (!message) {
      renderAll(id, wholeText());
      return;
    }
    post(message);
    const shift = message.blocks.length - (message.to - message.from);
    if (message.from < end)
      end += shift;
    if (message.to < skipFrom) {
      skipFrom += shift;
      skipTo += shift;
    } else if (message.from <= skipTo) {
      skipFrom = Math.min(skipFrom, message.made);
      skipTo = Math.max(skipTo + shift, message.made + message.count);
    }
    index = Math.max(index + 1, message.made + message.count);
  }
}

// The first token from `index` on, before `end` and outside skipFrom..skipTo,
// that names one of the `bracketed` labels (each with its `keys`, see
// relink()), or -1. A block names a label when its text holds it in
// brackets, letter case and runs of blanks aside, as the lexer looks labels
// up. (Not a loop of relink() itself: a generator's loop runs unoptimised,
// and this one goes through every token of a long document after each change
// of a definition, a tenth of a second and more for half a million tokens.)
function nextNaming(bracketed, keys, index, end, skipFrom, skipTo) {
  for (end = Math.min(end, tokens.length); index < end; ++index) {
    if (index >= skipFrom && index < skipTo) {
      index = skipTo - 1;
      continue;
    }
    const raw = tokens[index].raw;
    if (!raw.includes('['))
      continue;
    const lower = raw.toLowerCase();
    if (!keys.some(function (key) { return lower.includes(key); }))
      continue;
    const folded = lower.replace(/\s+/g, ' ');
    if (bracketed.some(function (label) { return folded.includes(label); }))
      return index;
  }
  return -1;
}

// Whether `made`, lexed from token `from` up to where token `to` starts, ends
// with the blocks before `to` as they were, for at least the lookahead's lines
// and two blocks, all of them after the change (which ends before token
// `after`), and leaves the state the blocks after it started from.
function inStep(made, from, to, after) {
  const state = made.length > 0 ? made.states[made.length - 1] : stateBefore(from);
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

// The lines of `source` that read as a definition, label by label, in their
// order: where each stands and the link it gives (`next` is for the caller to
// step through them). Each such text is lexed once: a long document may
// write the same definition many times (the CommonMark examples' 30,000 of
// them took a tenth of a second and more, the first step of the whole
// document, where the page waits).
const definitionLine = /^ {0,3}\[(?:\\[\s\S]|[^\[\]\\])+\]:.*/gm;
function candidatesOf(source) {
  const found = new Map();
  const lexed = new Map();
  definitionLine.lastIndex = 0;
  for (let match; (match = definitionLine.exec(source)) !== null;) {
    let definitions = lexed.get(match[0]);
    if (definitions === undefined) {
      definitions = new marked.Lexer(marked.defaults).blockTokens(match[0], [])
        .filter(function (token) { return token.type === 'def'; });
      lexed.set(match[0], definitions);
    }
    for (const token of definitions) {
      let list = found.get(token.tag);
      if (!list) {
        list = [];
        list.next = 0;
        found.set(token.tag, list);
      }
      list.push({ at: match.index, link: { href: token.href, title: token.title } });
    }
  }
  return found;
}

// The definitions a long document's first screen is shown with: those of
// every line that reads as one, wherever it stands, the first of each label
// winning. The rest of the text, lexed later, tells which of them are
// definitions; the blocks that name a label whose definition turns out
// otherwise are lexed again then. `candidates`: the text's lines that read as
// a definition (see candidatesOf()).
function likelyLinks(candidates, known) {
  const found = Object.assign(Object.create(null), known);
  for (const [tag, list] of candidates) {
    if (!(tag in found))
      found[tag] = list[0].link;
  }
  return found;
}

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

// Renders what a request asks for, message by message: a generator, which
// yields where the worker may take a turn (see renderInSteps).
function* render(request) {
  if (request.kind === 'edit') {
    yield* renderEdit(request.id, request.start, request.removed, request.inserted);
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
  if (tokens.length === 0)
    renderScreen(request.id, newText, guesses);
  if (linksGuessed || (tokens.length === 0 && newText.length > 2 * stepLength)) {
    yield* renderInSteps(request.id, newText, guesses());
    return;
  }
  if (tokens.length > 0) {
    const edit = commonEdit(wholeText(), newText);
    yield* renderEdit(request.id, edit.start, edit.removed, edit.inserted);
    return;
  }
  renderAll(request.id, newText);
}

// How much of the text one step of renderInSteps() takes.
const stepLength = 64 * 1024;
// A long insertion's steps (see streamed()) leave less at their ends: the
// first is this short, so that the page, which takes longer over the blocks
// than the worker makes them, starts on them sooner; and the steps go on
// until about twice this much of the insertion is left, which is lexed at
// the end with this much of the text after it, in one turn that the page
// would otherwise wait through.
const shortStepLength = 16 * 1024;

// Renders `newText` whole, as renderAll() does, in steps: a step at a time,
// its blocks, their inline texts and their HTML, each step's blocks sent as
// they are made, with a turn between steps in which the page's answers are
// heard. The page thus shows and lays out the first steps while the rest is
// lexed, instead of waiting for all of it, and then taking it all at once. A
// step ends as streamed() ends one. Its inline texts are lexed with the
// definitions of the steps before and of its own blocks (the first of a
// label wins: these stand), and for any other label with the first line after
// it that reads as a definition of it. Once all is lexed, the blocks that
// name a label whose guess turned out otherwise are lexed again. Blocks of a
// first screen the page has already that come out the same stay.
// `guesses`: the lines of `newText` that read as definitions (candidatesOf()).
function* renderInSteps(id, newText, guesses) {
  const known = Object.create(null);
  // The links each guessed label was lexed with, each with the block it was
  // used until; labels defined where no line read as their definition, until
  // which block they were lexed as undefined.
  const guessed = new Map();
  const unguessed = new Map();
  const old = tokens;
  const made = [];
  made.states = [];
  // Where each block starts, and whether each step's blocks hold its text,
  // learnt step by step: a long document's blocks are not gone through
  // again at the end, where the page waits for the last of them.
  const starts = [];
  let held = true;
  let lexed = 0;
  let state = plainState;
  let whole = false;
  while (lexed < newText.length) {
    const cut = whole ? -1 : newText.indexOf('\n\n', lexed + stepLength);
    const lexing = lexStep(newText, lexed, state, cut < 0 || cut + stepLength > newText.length ? -1 : cut);
    const count = lexing.count;
    if (count <= 0) {
      whole = true;
      continue;
    }
    const step = lexing.made.slice(0, count);
    const stepEnd = lexed + lengthOf(step);
    held = held && heldUpTo(step, newText, lexed) >= 0;
    for (const definition of definitionsOf(step)) {
      if (addLink(known, definition) && made.length > 0 && !guesses.has(definition.tag))
        unguessed.set(definition.tag, made.length);
    }
    links = Object.create(null);
    for (const [tag, list] of guesses) {
      if (tag in known)
        continue;
      while (list.next < list.length && list[list.next].at < stepEnd)
        ++list.next;
      const link = list.next < list.length ? list[list.next].link : undefined;
      if (link !== undefined)
        links[tag] = link;
      let used = guessed.get(tag);
      if (!used) {
        used = [];
        guessed.set(tag, used);
      }
      if (used.length === 0 || used[used.length - 1].link !== link)
        used.push({ link: link, until: 0 });
      used[used.length - 1].until = made.length + count;
    }
    Object.assign(links, known);
    inlineLex(lexing, count);
    let from = made.length;
    if (from === 0) {
      while (from < Math.min(count, old.length) && sameToken(step[from], old[from]))
        ++from;
    }
    post({ id: id, from: from, to: made.length === 0 ? old.length : made.length,
           blocks: step.slice(from - made.length).map(blockOf), done: false });
    // The first step's blocks go at once to a page that has nothing left to
    // take: it waits for them.
    if (made.length === 0 && unanswered === 0)
      sendNext();
    for (let index = 0, at = lexed; index < count; ++index) {
      made.push(blockOf(step[index]));
      made.states.push(lexing.made.states[index]);
      starts.push(at);
      at += step[index].raw.length;
    }
    state = made.states[made.length - 1];
    lexed = stepEnd;
    yield;
  }
  tokens = made;
  states = new Uint8Array(made.states);
  made.states = undefined;     // kept in `states`, not twice
  offsets = new Int32Array(starts);
  lagFrom = 0;
  lag = 0;
  text = newText;
  covering = held && lexed === newText.length;
  links = known;
  linksGuessed = false;
  // The blocks lexed with a guess that turned out otherwise.
  const changed = [];
  let end = 0;
  for (const [tag, used] of guessed) {
    const wrong = used.filter(function (guess) {
      return guess.link === undefined ? tag in known : !sameLink(guess.link, known[tag]);
    });
    if (wrong.length > 0) {
      changed.push(tag);
      end = Math.max(end, wrong[wrong.length - 1].until);
    }
  }
  for (const [tag, until] of unguessed) {
    changed.push(tag);
    end = Math.max(end, until);
  }
  if (changed.length > 0 && !covering)
    renderAll(id, newText);
  else
    yield* relink(id, changed, 0, 0, end);
}

// Renders the first screen of `newText` (the start of a long document, or
// all of it) when nothing is rendered yet; returns how much of the text it
// took, or 0 when it took none. The last two blocks of the first screen may
// still change with the text after it, so they are left to the rest.
// `guesses()` gives the lines of `newText` that read as definitions.
function renderScreen(id, newText, guesses) {
  const cut = tokens.length === 0 && newText.length > 2 * firstScreen ? newText.indexOf('\n\n', firstScreen) : -1;
  if (cut >= 0) {
    let screenLinks = null;
    const screen = lex(newText.slice(0, linesAfter(newText, cut + 1, lookahead)), plainState, function (own) {
      screenLinks = likelyLinks(guesses(), linksOf([own]));
      return screenLinks;
    });
    const first = [];
    let length = 0;
    for (const token of screen) {
      if (length + token.raw.length > cut + 2)
        break;
      first.push(token);
      length += token.raw.length;
    }
    first.splice(-2);
    first.states = screen.states.slice(0, first.length);
    links = screenLinks;
    linksGuessed = true;
    const kept = lengthOf(first);
    if (screen.covering && first.length > 0) {
      const screenMessage = replace(id, 0, 0, first, newText.slice(0, kept));
      screenMessage.screen = true;
      post(screenMessage);
      return kept;
    }
  }
  return 0;
}

// How much HTML one message carries at most: the page takes each message in
// one piece of work, which a long document's blocks would hold up too long.
// Messages go in lists of up to listLength.
const messageLength = 64 * 1024;
const listLength = 256 * 1024;

// A message whose blocks carry more HTML as several in a row: the first
// replaces what the message replaces, the others add to it.
function partsOf(message) {
  const made = [];
  let from = message.from;
  let to = message.to;
  let start = 0;
  do {
    let end = start;
    for (let length = 0; end < message.blocks.length && (end === start || length + message.blocks[end].html.length <= messageLength); ++end)
      length += message.blocks[end].html.length;
    // Only the last part of a first screen says so: the page shows the
    // screen once it has all of it.
    made.push({ id: message.id, from: from, to: to, blocks: message.blocks.slice(start, end), done: false,
                screen: message.screen && end === message.blocks.length,
                more: end < message.blocks.length || message.more === true });
    from += end - start;
    to = from;
    start = end;
  } while (start < message.blocks.length);
  return made;
}

// Messages made and not sent yet. The page takes one list of them at a time
// and says when it has ("taken"); a list goes while the page has at most one
// other it has not taken, which it goes on with while the worker hears of it
// and sends the next. Sent all at once, a long document's messages would wait
// in the page's queue ahead of everything else it has to do (a timer, a
// scroll), holding it up for as long as it takes to apply them all.
const outbox = [];
const outboxSizes = []; // the HTML each message in the outbox carries
let outboxHtml = 0;     // and all of them together
let unanswered = 0; // lists out that the page has not taken yet
const listsOut = 2;
let sentAt = 0;
// A request that is lexed for long cannot hear the page take a list until it
// is done: one more list goes each second meanwhile, so that the page knows
// it is still at work.
const stillWorkingMs = 1000;

// The messages waiting go together, as many as make up no more HTML than one
// list carries (many small ones, such as those of the blocks that name a
// label, would each wait for the page's turn).
function sendNext() {
  if (!outbox.length || (unanswered >= listsOut && performance.now() - sentAt < stillWorkingMs))
    return;
  let count = 0;
  let length = 0;
  for (; count < outbox.length; ++count) {
    if (count > 0 && length + outboxSizes[count] > listLength)
      break;
    length += outboxSizes[count];
  }
  ++unanswered;
  sentAt = performance.now();
  outboxSizes.splice(0, count);
  outboxHtml -= length;
  postMessage(outbox.splice(0, count).map(packed));
}

// A message as it goes to the page: its blocks' HTML, and for each block
// three numbers, in one array: whether it holds raw HTML (1) or a heading
// (2) and its kind (4 × its index in `kinds`), its lines, its characters.
// Tens of thousands of small objects each would take the worker a second
// to write out and the page as long to read.
const kinds = ['', 'code', 'heading'];

function packed(message) {
  if (!message.blocks)
    return message;
  const list = message.blocks;
  const facts = new Int32Array(3 * list.length);
  list.forEach(function (block, index) {
    facts[3 * index] = (block.rawHtml ? 1 : 0) | (block.headings ? 2 : 0) | 4 * Math.max(0, kinds.indexOf(block.type));
    facts[3 * index + 1] = block.lines;
    facts[3 * index + 2] = block.raw.length;
  });
  return { id: message.id, from: message.from, to: message.to, done: message.done, screen: message.screen,
           more: message.more, html: list.map(function (block) { return block.html; }), facts: facts };
}

function totalHtml(message) {
  return (message.blocks || []).reduce(function (sum, block) { return sum + block.html.length; }, 0);
}

// The messages of a request go out once it is answered, or as soon as they
// fill a list or the first of them has waited a little (a first screen at
// once, before the rest is lexed), and then each list once the page has taken
// the one before; a message that changes nothing ends the request. A small
// edit's blocks and its end thus reach the page together, and a long
// request's messages keep coming while it is lexed (the page's time limit
// counts from the last message it had).
const holdMs = 50;
let waitingSince = 0;

function post(message) {
  if (!outbox.length)
    waitingSince = performance.now();
  for (const part of message.blocks && !message.done ? partsOf(message) : [message]) {
    const size = totalHtml(part);
    outbox.push(part);
    outboxSizes.push(size);
    outboxHtml += size;
  }
  // The first part of a long change goes at once to a page with nothing
  // left to take: it has nothing to wait with it for.
  if (message.screen || message.done || message.error !== undefined || performance.now() - waitingSince >= holdMs
      || outboxHtml >= listLength || (message.more === true && unanswered === 0))
    sendNext();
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
  if (request.kind === 'setup') {
    codeMark = request.codeMark;
    headingMark = request.headingMark;
    return;
  }
  if (request.kind === 'taken') {
    unanswered = Math.max(0, unanswered - 1);
    sendNext();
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
  if (request.kind === 'start' || request.kind === 'more') {
    pieces = request.kind === 'start' ? [request.text] : pieces.concat(request.text);
    if (request.kind === 'start' && library) {
      try {
        renderScreen(request.id, request.text, function () { return candidatesOf(request.text); });
      } catch (error) {
        failed(request.id, error);
      }
    }
    return;
  }
  if (request.kind === 'last') {
    pieces.push(request.text);
    request = { id: request.id, kind: 'text', text: pieces.join('') };
    pieces = [];
  }
  if (!library) {
    post({ id: request.id, error: 'The Markdown library is missing.', library: true });
    return;
  }
  rendering = true;
  step(request.id, render(request));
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
