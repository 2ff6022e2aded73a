// A change of the text rendered as an edit of the document: only the blocks
// around the change are lexed again, from two blocks before it until the
// lexer comes back in step with the blocks after it. A change that adds,
// removes or changes a reference definition lexes again the other blocks that
// name its label. Each function is handed the document (see newDocument()).
'use strict';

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

// The text of `doc` with `removed` characters at `start` replaced by
// `inserted`.
function edited(doc, start, removed, inserted) {
  const whole = wholeText(doc);
  return whole.slice(0, start) + inserted + whole.slice(start + removed);
}

// The blocks for a change of the text: those around it, then those that name
// a label whose definition the change made, changed or removed.
function* renderEdit(doc, id, start, removed, inserted) {
  if (doc.tokens.length === 0 || !doc.covering) {
    renderAll(doc, id, edited(doc, start, removed, inserted));
    return;
  }
  const inCode = codeEdit(doc, id, start, removed, inserted);
  if (inCode !== null) {
    post(inCode);
    return;
  }
  const before = doc.links;
  const first = yield* relex(doc, id, start, removed, inserted);
  if (!first) {
    renderAll(doc, id, edited(doc, start, removed, inserted));
    return;
  }
  post(first);
  yield* relink(doc, id, changedLabels(before, doc.links), first.made + first.unlinked, first.made + first.count,
                doc.tokens.length);
}

// Lexes again the blocks around a change of `removed` characters at `start`
// into `inserted`; returns the message, or null when the tokens no longer
// hold the text. It reads only the text of the blocks around the change, and
// of more of them when what it looks for lies further: a long document's
// whole text is not copied for each edit.
function* relex(doc, id, start, removed, inserted) {
  // Where the last try had to go on to: a wider window starts there, and
  // does not lex a long insertion again for each of the steps before.
  // A long insertion's first try sends its blocks as it lexes them (see
  // lexUpTo()): `sent` counts those on the page.
  const reached = { to: 0, stream: inserted.length > 2 * stepLength ? { id: id, sent: 0, until: 0 } : null };
  for (let reach = 16; ; reach *= 4) {
    const made = yield* relexWithin(doc, id, start, removed, inserted, Math.max(0, tokenAt(doc, start) - reach),
                                    Math.min(doc.tokens.length, tokenAt(doc, start + removed) + 1 + reach), reached);
    if (made !== undefined)
      return made;
  }
}

// relex() with the text of tokens first..last; undefined when it needs more.
function* relexWithin(doc, id, start, removed, inserted, first, last, reached) {
  const count = doc.tokens.length;
  const fromStart = first === 0;
  const toEnd = last === count;
  const base = offsetOf(doc, first);
  const old = doc.tokens.slice(first, last).map(function (token) { return token.raw; }).join('');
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
  let from = Math.min(tokenAt(doc, start) - 2, tokenAt(doc, base + back));
  if (opening >= 0 && old.charAt(opening) === '[')
    from = Math.min(from, tokenAt(doc, base + opening) - 1);
  from = Math.max(0, from);
  // It stops after the change once the last blocks it made are blocks there
  // were before, over at least as many lines as it looks ahead.
  let after = tokenAt(doc, changeEnd);
  if (offsetOf(doc, after) < changeEnd)
    ++after;
  const forward = linesAfter(old, changeEnd - base, lookahead);
  const closing = nearestBracket(old, changeEnd - base, 1, !fromStart);
  if (!toEnd && (forward === old.length || closing < 0))
    return undefined;
  let to = Math.max(after + 2, tokenAt(doc, base + forward) + 1);
  if (closing >= 0 && old.charAt(closing) === ']')
    to = Math.max(to, tokenAt(doc, base + closing) + 3);
  // A long insertion is lexed with some of the text after it, where the
  // lexer comes back in step with the blocks there most of the time (a fence
  // or HTML block it leaves open takes in what follows). One sent in steps is
  // lexed again from its last step only when a try falls short (see
  // lexUpTo()): it takes a short step of that text (see shortStepLength).
  // Another takes a quarter of its length, lexed once, instead of once too
  // short and then once more.
  const tail = reached.stream ? shortStepLength : inserted.length / 4;
  to = Math.min(count, Math.max(to, reached.to, tokenAt(doc, changeEnd + tail) + 1));
  if (from < first)
    return undefined;
  // The document's definitions stay those before the change until a try
  // succeeds: each try is lexed against them.
  for (;;) {
    const end = (to < count ? offsetOf(doc, to) : textLength(doc)) + delta - base;
    const context = end < source.length ? linesAfter(source, end, lookahead) : source.length;
    if (to > last || (!toEnd && context === source.length))
      return undefined;
    const stream = reached.stream;
    if (stream)
      stream.until = start + inserted.length - base;
    const made = yield* lexUpTo(doc, source, offsetOf(doc, from) - base, end, context, from, to,
                                stream && (stream.sent === 0 || stream.from === from) ? stream : null);
    const sent = stream ? stream.sent : 0;
    if (to < count && (!made || !inStep(doc, made, from, to, after))) {
      // Each try reads twice as many of the blocks after the change as the
      // last (those a long cut took away are none of them), and lexes the
      // whole insertion again: after a long one, the next try reaches a
      // quarter of that length further at least.
      const lexed = context - (offsetOf(doc, from) - base);
      to = Math.min(count, Math.max(to + Math.max(2, to - after), tokenAt(doc, offsetOf(doc, to) + lexed / 4) + 1));
      reached.to = to;
      continue;
    }
    if (!made.covering) {
      // The page drops the blocks sent meanwhile: it is to take the whole
      // text anew.
      if (sent > 0)
        post({ id: id, from: stream.from, to: stream.from + sent, blocks: [], done: false });
      return null;
    }
    doc.links = made.links;
    doc.linksGuessed = false;
    // The blocks this try sent stay as they are; those an earlier try sent
    // go with the blocks they stood before.
    const streamedHere = sent > 0 && stream.made === made[0];
    const kept = keptAfter(doc, made, from, to, after, streamedHere ? sent : 0);
    const message = replace(doc, id, from, to - kept, made, undefined, streamedHere ? sent : 0);
    // The blocks sent while the change was lexed that know only the
    // definitions from before it (renderEdit() lexes again those that name
    // a label it changed).
    message.unlinked = streamedHere && made.stale ? sent : 0;
    if (sent > 0) {
      message.to += sent;
      if (!streamedHere && stream.from < from) {
        message.blocks = doc.tokens.slice(stream.from, from).map(blockOf).concat(message.blocks);
        message.from = stream.from;
      }
    }
    return message;
  }
}

// Lexes `source` from `start` to `end`, which is where token `to` began
// before, looking ahead up to `context` as the lexer would in the whole text;
// the tokens from..to give way to what it makes. Returns the tokens up to
// `end`, with the definitions in force after them (`links`), or null when
// none ends there.
//
// A long change (`stream`, whose `until` is where the inserted text ends in
// `source`) sends most of its blocks to the page while it lexes (see
// streamed()); when a definition it makes turns out to change the
// definitions they were lexed with, the tokens come back `stale`.
function* lexUpTo(doc, source, start, end, context, from, to, stream) {
  // The definitions in force stay as they are while the blocks lexed again
  // define the same labels as before, in the same order (the first of each
  // label wins).
  const before = doc.linksGuessed ? null : definitionsOf(doc.tokens.slice(from, to));
  const part = source.slice(start, context);
  // A try after the first goes on from the steps the first one lexed and
  // sent, from the same block: they hold the same text, lexed alike.
  let ahead = null;
  if (stream && stream.ahead !== undefined && stream.from === from)
    ahead = stream.ahead;
  else if (stream)
    ahead = stream.ahead = yield* streamed(doc, part, stream.until - start, from, stream);
  // The blocks lexed past `end`, only for the lexer to look ahead, are those
  // after `to` again (or the try fails), and may be cut short: their
  // definitions are theirs.
  const lexed = ahead ? ahead.lexed : 0;
  const lexing = blockLex(part.slice(lexed), ahead ? ahead.state : stateBefore(doc, from), function (own) {
    const count = countWithin(own, end - start - lexed);
    const mine = definitionsOf(count < own.length ? own.slice(0, count) : own);
    const defined = ahead ? ahead.definitions.concat(mine) : mine;
    if (before !== null && sameDefinitions(before, defined))
      return doc.links;
    return linksAround(doc, from, to, defined);
  });
  inlineLex(lexing, lexing.made.length);
  let made = lexing.made;
  const covering = (!ahead || ahead.covering) && covers(made, part, lexed);
  if (ahead) {
    const states = ahead.states.concat(made.states);
    made = ahead.concat(made);
    made.states = states;
    made.stale = changedLabels(ahead.links, lexing.links).length > 0;
  }
  made.covering = covering;
  made.links = lexing.links;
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

// Whether `made`, lexed from token `from` up to where token `to` starts, ends
// with the blocks before `to` as they were, for at least the lookahead's lines
// and two blocks, all of them after the change (which ends before token
// `after`), and leaves the state the blocks after it started from.
function inStep(doc, made, from, to, after) {
  const state = made.length > 0 ? made.states[made.length - 1] : stateBefore(doc, from);
  if (state !== doc.states[to - 1])
    return false;
  let lines = 0;
  let matched = 0;
  for (let index = to - 1, mine = made.length - 1; index >= after && mine >= 0; --index, --mine) {
    if (!sameToken(made[mine], doc.tokens[index]))
      return false;
    ++matched;
    lines += doc.tokens[index].raw.split('\n').length - 1;
    if (matched >= 2 && lines >= lookahead)
      return true;
  }
  return false;
}

// Cuts off `made` (a list of the caller's own) the blocks at its end that
// came out as the blocks before `to` were, after the change (which ends
// before token `after`), each from the same state, and returns how many:
// those stay, and the page takes in only what changed (the text lexed after
// a long insertion runs to a quarter of its length). The list is cut, not
// copied: a long insertion's is as long as the insertion.
function keptAfter(doc, made, from, to, after, sent) {
  let count = made.length;
  let end = to;
  while (count > sent && end > after && sameToken(made[count - 1], doc.tokens[end - 1])
         && (count > 1 ? made.states[count - 2] : stateBefore(doc, from)) === stateBefore(doc, end - 1)) {
    --count;
    --end;
  }
  const kept = made.length - count;
  made.length = count;
  made.states.length = count;
  return kept;
}

// Lexes again the blocks before `end` that name one of the labels `changed`
// (their definitions changed since they were lexed), but those from
// skipFrom..skipTo, which know them already.
function* relink(doc, id, changed, skipFrom, skipTo, end) {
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
  for (let index = nextNaming(doc, bracketed, keys, 0, end, skipFrom, skipTo); index >= 0;
       index = nextNaming(doc, bracketed, keys, index, end, skipFrom, skipTo)) {
    const message = yield* relex(doc, id, offsetOf(doc, index), 0, '');
    if (!message) {
      renderAll(doc, id, wholeText(doc));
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

// The first token of `doc` from `index` on, before `end` and outside
// skipFrom..skipTo, that names one of the `bracketed` labels (each with its
// `keys`, see relink()), or -1. A block names a label when its text holds it
// in brackets, letter case and runs of blanks aside, as the lexer looks
// labels up. (Not a loop of relink() itself: a generator's loop runs
// unoptimised, and this one goes through every token of a long document
// after each change of a definition, a tenth of a second and more for half a
// million tokens.)
function nextNaming(doc, bracketed, keys, index, end, skipFrom, skipTo) {
  const tokens = doc.tokens;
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

// A change inside a long fenced code block, away from its fences, that
// makes no line of it a fence changes that block alone: its text, and its
// HTML where the text changed. Lexed again, a block of megabytes took the
// lexer and the renderer a tenth of a second and more for each character
// typed into it; this takes a pass over half its text at most (to find where
// the change stands in its HTML). Only a block whose opening fence starts its
// line (the lexer then takes its lines as they are) and that ends with a
// closing fence, and a change at least as many lines away from both as the
// lexer looks ahead. Returns the message, which carries the change of the
// block's HTML (`patch`, see protocol.js), or null for any other change.
const longCode = 64 * 1024;
const openingFence = /^(`{3,}(?=[^`\n]*\n)|~{3,})[^\n]*\n/;
const fenceLike = /^ {0,3}(?:`{3,}|~{3,})/m;
const codeEnd = '</code></pre>\n';

function codeEdit(doc, id, start, removed, inserted) {
  if (doc.linksGuessed || !codeEditsHold())
    return null;
  const index = tokenAt(doc, start);
  const block = doc.tokens[index];
  const raw = block.raw;
  if (block.type !== 'code' || raw.length < longCode || !block.html.endsWith(codeEnd))
    return null;
  const opening = openingFence.exec(raw.slice(0, raw.indexOf('\n') + 1));
  // (The block takes in the line break after its closing fence.)
  const closingEnd = raw.endsWith('\n') ? raw.length - 1 : raw.length;
  const lastBreak = raw.lastIndexOf('\n', closingEnd - 1);
  if (opening === null || !closes(raw.slice(lastBreak + 1, closingEnd), opening[1]))
    return null;
  // The block's text runs from after its opening line to the line break
  // before its closing one.
  const textStart = opening[0].length;
  const textEnd = lastBreak;
  const from = start - offsetOf(doc, index);
  const to = from + removed;
  if (from < linesAfter(raw, textStart, lookahead) + 1 || to > linesBefore(raw, textEnd, lookahead) - 1)
    return null;
  const lineStart = raw.lastIndexOf('\n', from - 1) + 1;
  const lineEnd = raw.indexOf('\n', to);
  if (fenceLike.test(raw.slice(lineStart, from) + inserted + raw.slice(to, lineEnd)))
    return null;
  // The renderer writes the text escaped, and a line break after it unless
  // it ends with one; the change stands before the block's last line.
  const html = block.html;
  const head = html.indexOf('>', '<pre><code'.length) + 1;
  let htmlFrom;
  let htmlTo;
  if (from - textStart <= textEnd - to) {
    htmlFrom = head + escapedLength(raw, textStart, from);
    htmlTo = htmlFrom + escapedLength(raw, from, to);
  } else {
    const textHtmlEnd = html.length - codeEnd.length - (raw.charCodeAt(textEnd - 1) === 0x0a ? 0 : 1);
    htmlTo = textHtmlEnd - escapedLength(raw, to, textEnd);
    htmlFrom = htmlTo - escapedLength(raw, from, to);
  }
  const made = [newBlock({ type: 'code', raw: raw.slice(0, from) + inserted + raw.slice(to), definitions: block.definitions },
                         html.slice(0, htmlFrom) + escapeCode(inserted) + html.slice(htmlTo), false, false,
                         block.lines + breaksIn(inserted, 0, inserted.length) - breaksIn(raw, from, to))];
  made.states = [doc.states[index]];
  // The page takes the change of the block's HTML, not the megabytes of it.
  const message = replace(doc, id, index, index + 1, made);
  message.patch = { at: htmlFrom, removed: htmlTo - htmlFrom, html: escapeCode(inserted) };
  return message;
}

// Whether `line` closes a fenced code block that `fence` opened.
function closes(line, fence) {
  let at = 0;
  while (at < 3 && line.charCodeAt(at) === 0x20)
    ++at;
  if (!line.startsWith(fence, at))
    return false;
  return /^[~`]* *$/.test(line.slice(at + fence.length));
}

// The characters the renderer writes as references in a code block's text,
// and how many more each takes there.
const codeReferences = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

function escapeCode(text) {
  return text.replace(/[&<>"']/g, function (character) { return codeReferences[character]; });
}

function escapedLength(text, from, to) {
  let length = to - from;
  for (let at = from; at < to; ++at) {
    switch (text.charCodeAt(at)) {
    case 0x26: length += 4; break;
    case 0x3c: case 0x3e: length += 3; break;
    case 0x22: length += 5; break;
    case 0x27: length += 4; break;
    }
  }
  return length;
}

// Whether the renderer writes a code block as codeEdit() has it: asked once,
// of a block of each character it escapes (a marked that wrote them
// otherwise would leave the blocks edited in place unlike the others).
let codeEditsChecked = null;
function codeEditsHold() {
  if (codeEditsChecked === null) {
    const text = 'a & b < c > d " e \' f\n';
    const html = parser.parse(marked.lexer('```js\n' + text + '```\n').filter(function (token) { return token.type === 'code'; }));
    codeEditsChecked = html.endsWith(escapeCode(text) + codeEnd) && html.startsWith('<pre><code')
      && html.indexOf('>', '<pre><code'.length) + 1 === html.length - codeEnd.length - escapeCode(text).length;
  }
  return codeEditsChecked;
}
