// Long texts lexed a step at a time, each step's blocks sent to the page as
// they are made: a long document's first screen and then the whole of it,
// and a long insertion. The page thus shows and lays out the first steps
// while the rest is lexed, instead of waiting for all of it.
'use strict';

// A first screen's worth of text, rendered and sent before the rest of a long
// document.
const firstScreen = 32 * 1024;
// How much of the text one step of renderInSteps() takes.
const stepLength = 64 * 1024;
// A long insertion's steps (see streamed()) leave less at their ends: the
// first is this short, so that the page, which takes longer over the blocks
// than the worker makes them, starts on them sooner; and the steps go on
// until about twice this much of the insertion is left, which is lexed at
// the end with this much of the text after it, in one turn that the page
// would otherwise wait through.
const shortStepLength = 16 * 1024;

// The blocks of one step of `source` lexed in steps, from `at` in lexer
// state `state`, with the definitions `links`, to the blank line at `cut`
// and as many lines after it as the lexer looks ahead; `count` tells how many
// the step keeps: those wholly before `cut` but the last two, back to the last
// blank line (none: no step ends there). Without a `cut`, the rest of
// `source`, all of it kept.
function lexStep(source, at, state, cut, links) {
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

// The start of `part`, up to a step before `until`, lexed a step at a time,
// each step's blocks sent to the page as they are made (as a whole document
// does, instead of keeping the page waiting until the whole change is lexed):
// they go in before block `from` + `stream.sent` of `doc`, and the blocks
// from..to, which still follow them on the page, give way once it is known
// where the lexer comes back in step. A step is lexed with the definitions in
// force before the change. It ends after a blank line two blocks or more
// before the end of its text, where the lexer starts afresh as it would go on
// (it looks back at the block before only when that is no blank line).
// Returns the blocks, with their states, the state after them, how much of
// `part` they hold (`lexed`) and whether they hold it each its own part
// (`covering`), the definitions they make (`definitions`) and those they
// were lexed with (`links`); null for none.
function* streamed(doc, part, until, from, stream) {
  const ahead = [];
  ahead.states = [];
  ahead.definitions = [];
  ahead.links = doc.links;
  ahead.lexed = 0;
  ahead.covering = true;
  ahead.state = stateBefore(doc, from);
  stream.from = from;
  for (;;) {
    // The last step is cut short, to leave about two short steps of the
    // insertion: all that is left after it is lexed in the turn the page
    // waits through (a whole step more made that turn half as long again).
    const reach = Math.min(ahead.lexed + (ahead.length ? stepLength : shortStepLength), until - 2 * shortStepLength);
    const cut = part.indexOf('\n\n', reach);
    if (reach < ahead.lexed + shortStepLength / 2 || cut < 0 || cut + shortStepLength > until)
      break;
    const lexing = lexStep(part, ahead.lexed, ahead.state, cut, ahead.links);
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

// Renders the first screen of `newText` (the start of a long document) into
// `doc` when nothing is rendered yet; returns how much of the text it took,
// or 0 when it took none. The last two blocks of the first screen may still
// change with the text after it, so they are left to the rest. `guesses()`
// gives the lines of `newText` that read as definitions.
function renderScreen(doc, id, newText, guesses) {
  const cut = doc.tokens.length === 0 && newText.length > 2 * firstScreen ? newText.indexOf('\n\n', firstScreen) : -1;
  if (cut >= 0) {
    const screen = lex(newText.slice(0, linesAfter(newText, cut + 1, lookahead)), plainState, function (own) {
      return likelyLinks(guesses(), linksOf([own]));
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
    doc.links = screen.links;
    doc.linksGuessed = true;
    const kept = lengthOf(first);
    if (screen.covering && first.length > 0) {
      const screenMessage = replace(doc, id, 0, 0, first, newText.slice(0, kept));
      screenMessage.screen = true;
      post(screenMessage);
      return kept;
    }
  }
  return 0;
}

// Renders `newText` as the whole of `doc`, as renderAll() does, in steps: a
// step at a time, its blocks, their inline texts and their HTML, each step's
// blocks sent as they are made, with a turn between steps in which the page's
// answers are heard. A step ends as streamed() ends one. Its inline texts are
// lexed with the definitions of the steps before and of its own blocks (the
// first of a label wins: these stand), and for any other label with the first
// line after it that reads as a definition of it. Once all is lexed, the
// blocks that name a label whose guess turned out otherwise are lexed again.
// Blocks of a first screen the page has already that come out the same stay.
// `guesses`: the lines of `newText` that read as definitions (candidatesOf()).
function* renderInSteps(doc, id, newText, guesses) {
  const known = Object.create(null);
  // The links each guessed label was lexed with, each with the block it was
  // used until; labels defined where no line read as their definition, until
  // which block they were lexed as undefined.
  const guessed = new Map();
  const unguessed = new Map();
  const old = doc.tokens;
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
    const lexing = lexStep(newText, lexed, state, cut < 0 || cut + stepLength > newText.length ? -1 : cut, null);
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
    const links = Object.create(null);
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
    lexing.links = Object.assign(links, known);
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
    if (made.length === 0)
      sendToIdlePage();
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
  doc.tokens = made;
  doc.states = new Uint8Array(made.states);
  made.states = undefined;     // kept in `states`, not twice
  doc.offsets = new Int32Array(starts);
  doc.lagFrom = 0;
  doc.lag = 0;
  doc.text = newText;
  doc.covering = held && lexed === newText.length;
  doc.links = known;
  doc.linksGuessed = false;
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
  if (changed.length > 0 && !doc.covering)
    renderAll(doc, id, newText);
  else
    yield* relink(doc, id, changed, 0, 0, end);
}
