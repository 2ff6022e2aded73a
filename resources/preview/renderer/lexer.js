// The one part of the renderer that reaches into marked's lexer past what
// marked documents: its queue of inline texts (`inlineQueue`), the state it
// carries from one inline text to the next (`state.inLink`,
// `state.inRawBlock`) and the definitions it looks labels up in
// (`tokens.links`). The renderer lexes the blocks of a part of the text, and
// their inline texts later, from the state the blocks before left. A marked
// that lacks any of these is found out when the worker starts (see
// lexerLacks()), and every request is answered with the library's failure.
'use strict';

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

// Block lexing sees no definition as known, so that it keeps each one as a
// token: marked drops a repeated one, text and all, which would leave the
// tokens short of the text.
function noneKnown() {
  return new Proxy(Object.create(null), { get() { return undefined; } });
}

// What the lexer lacks of what lexing in parts relies on, tried on a small
// text: a list of what, empty when it lacks nothing. (An upgrade of marked
// that renamed or changed any of it would otherwise render wrongly, without
// a word.)
function lexerLacks() {
  const lacks = [];
  const lack = function (what, holds) {
    if (!holds)
      lacks.push(what);
  };
  try {
    const lexer = new marked.Lexer(marked.defaults);
    lack('a queue of inline texts (Lexer.inlineQueue)', Array.isArray(lexer.inlineQueue));
    lack('a state of inline lexing (Lexer.state.inLink, Lexer.state.inRawBlock)',
         lexer.state && typeof lexer.state.inLink === 'boolean' && typeof lexer.state.inRawBlock === 'boolean');
    lack('definitions looked up in Lexer.tokens.links', lexer.tokens && typeof lexer.tokens.links === 'object');
    if (lacks.length > 0)
      return lacks;
    lexer.tokens.links = noneKnown();
    const made = lexer.blockTokens('[a]: /1\n[a]: /2\n\nText <a href="/"> <code>\n', lexer.tokens);
    lack('a repeated definition kept as a token', made.filter(function (token) { return token.type === 'def'; }).length === 2);
    const queue = lexer.inlineQueue;
    const paragraph = made[made.length - 1];
    lack('the inline text of a block queued with its list of tokens',
         queue.length === 1 && paragraph !== undefined && queue[0].tokens === paragraph.tokens && typeof queue[0].src === 'string');
    if (lacks.length > 0)
      return lacks;
    lexer.tokens.links = Object.create(null);
    lexer.inlineTokens(queue[0].src, queue[0].tokens);
    lack('an inline link and unescaped text left open in Lexer.state', lexer.state.inLink && lexer.state.inRawBlock);
  } catch (error) {
    lacks.push(String(error && error.message || error));
  }
  return lacks;
}

// The first half of lexing `source`, a part of the text that starts in lexer
// state `state`: its blocks and their definitions (`made`, each token with
// its `definitions`), and the definitions in force once they replace what the
// part stands for (`links`, from `linksAfter(made)`). Their inline texts wait
// for inlineLex().
function blockLex(source, state, linksAfter) {
  const lexer = new marked.Lexer(marked.defaults);
  lexer.tokens.links = noneKnown();
  lexer.blockTokens(source, lexer.tokens);
  const made = Array.from(lexer.tokens);
  for (const token of made)
    token.definitions = definitionsIn(token);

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
  return { lexer: lexer, made: made, queue: queue, owner: owner, at: 0, links: linksAfter(made) };
}

// The second half: the inline texts of the blocks up to `end` (excluded)
// that are not lexed yet, with the definitions `lexing.links`, and the state
// after each block (`made.states`).
function inlineLex(lexing, end) {
  const { lexer, made, queue, owner } = lexing;
  for (let index = made.states.length; index < end; ++index) {
    for (; lexing.at < queue.length && owner[lexing.at] <= index; ++lexing.at) {
      const text = queue[lexing.at];
      lexer.tokens.links = linksFor(lexing.links, text.src);
      lexer.inlineTokens(text.src, text.tokens);
    }
    made.states.push(stateOf(lexer.state));
  }
}

// The definitions a line that reads as one makes, lexed alone.
function definitionsOfLine(line) {
  return new marked.Lexer(marked.defaults).blockTokens(line, [])
    .filter(function (token) { return token.type === 'def'; });
}
