// The document the renderer rendered last, as one object that the parts of
// the renderer are handed: its blocks, where each starts in the text, the
// lexer state after each, the reference definitions in force and the text.
'use strict';

function newDocument() {
  return {
    // The top-level tokens of the text, each as its block (see newBlock()).
    tokens: [],
    // Two numbers for each token, each in a list of its own with room for
    // more (see roomFor()): where it starts in the text (see offsetOf()), and
    // the lexer state after it (see stateOf()).
    offsets: new Int32Array(0),
    states: new Uint8Array(0),
    // The tokens from `lagFrom` on start `lag` characters further on than
    // `offsets` tells: an edit moves the start of every token after it, and
    // moving them one by one took a long document's first edit tens of
    // milliseconds (see moveOffsets()).
    lagFrom: 0,
    lag: 0,
    // The reference definitions in force: the first of each label in the
    // text, or for the first screen of a long document a guess
    // (`linksGuessed`).
    links: Object.create(null),
    linksGuessed: false,
    // Whether the tokens hold the whole text, each token its own part of it.
    covering: true,
    // The text, joined from the tokens when it is needed whole: an edit needs
    // only the part around it. Null while it is to be joined anew.
    text: ''
  };
}

function offsetOf(doc, index) {
  return index >= doc.lagFrom ? doc.offsets[index] + doc.lag : doc.offsets[index];
}

function stateBefore(doc, index) {
  return index > 0 ? doc.states[index - 1] : plainState;
}

// The index of the token that holds `offset` (the last token for the end of
// the text).
function tokenAt(doc, offset) {
  let low = 0;
  let high = doc.tokens.length - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (offsetOf(doc, middle) <= offset)
      low = middle;
    else
      high = middle - 1;
  }
  return low;
}

function wholeText(doc) {
  if (doc.text === null)
    doc.text = doc.tokens.map(function (token) { return token.raw; }).join('');
  return doc.text;
}

function textLength(doc) {
  const last = doc.tokens.length - 1;
  return last < 0 ? 0 : offsetOf(doc, last) + doc.tokens[last].raw.length;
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
function moveOffsets(doc, from, to, made) {
  const count = doc.tokens.length;
  const start = from > 0 ? offsetOf(doc, from - 1) + doc.tokens[from - 1].raw.length : 0;
  const end = to < count ? offsetOf(doc, to) : textLength(doc);
  if (doc.lag !== 0 && doc.lagFrom < to) {
    for (let index = doc.lagFrom; index < from; ++index)
      doc.offsets[index] += doc.lag;
  } else if (doc.lag !== 0) {
    for (let index = to; index < doc.lagFrom; ++index)
      doc.offsets[index] -= doc.lag;
  }
  doc.offsets = roomFor(doc.offsets, count, from, to, made.length);
  let at = start;
  for (let index = 0; index < made.length; ++index) {
    doc.offsets[from + index] = at;
    at += made[index].raw.length;
  }
  doc.lagFrom = from + made.length;
  doc.lag = to < count ? doc.lag + at - end : 0;
}

// Replaces the tokens from..to of `doc` with `made`, a list of the caller's
// own whose tokens give way to their blocks in it; returns the message, which
// tells the tokens made as `made` and `count` (what goes to the page may
// differ: the first `shown` of them, blocks already, are on the page already,
// and go without their blocks). `newText`, when given, is the whole text they
// make.
function replace(doc, id, from, to, made, newText, shown = 0) {
  const count = doc.tokens.length;
  moveOffsets(doc, from, to, made);
  for (let index = shown; index < made.length; ++index)
    made[index] = blockOf(made[index]);
  doc.tokens = spliced(doc.tokens, from, to, made);
  doc.states = roomFor(doc.states, count, from, to, made.length);
  doc.states.set(made.states, from);
  doc.text = newText === undefined ? null : newText;
  return { id: id, from: from + shown, to: to, blocks: shown ? made.slice(shown) : made, done: false, made: from,
           count: made.length };
}

// Lexes `source` as a part of the text that starts in lexer state `state`.
// `linksAfter` gives the definitions in force once the part's own (the
// tokens made, each with its definitions) replace what it stands for. The
// tokens come back with the state after each (`states`), the definitions in
// force (`links`) and whether they hold the whole source (`covering`).
function lex(source, state, linksAfter) {
  const lexing = blockLex(source, state, linksAfter);
  inlineLex(lexing, lexing.made.length);
  lexing.made.covering = covers(lexing.made, source);
  lexing.made.links = lexing.links;
  return lexing.made;
}

// Renders `newText` as the whole of `doc`, in one pass.
function renderAll(doc, id, newText) {
  const made = lex(newText, plainState, function (own) { return linksOf([own]); });
  doc.covering = made.covering;
  doc.links = made.links;
  doc.linksGuessed = false;
  post(replace(doc, id, 0, doc.tokens.length, made, newText));
}
