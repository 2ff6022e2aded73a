// Blocks: the HTML of one top-level token each, with what the page guesses
// its height from before it is shown, and the markup the renderer gives
// headings and code blocks.
'use strict';

// The attributes the page looks for on the code blocks it highlights and on
// the headings made here, named at random by the page, so that code a
// document writes as HTML (inside a <pre> it leaves open, say) is never taken
// for one.
const marks = { code: '', heading: '' };

// marked renders headings and code blocks with the marks; its parser renders
// a token at a time. (Made once the library has loaded.)
let parser = null;

function useMarkup() {
  const plain = new marked.Renderer();
  marked.use({
    renderer: {
      heading({ tokens, depth, text }) {
        return MarvolinProtocol.headingHtml(depth, MarvolinProtocol.slugOf(text), this.parser.parseInline(tokens),
                                            marks.heading);
      },
      code(token) {
        const html = plain.code(token);
        return marks.code ? '<pre><code ' + marks.code + '=""' + html.slice('<pre><code'.length) : html;
      }
    }
  });
  parser = new marked.Parser(marked.defaults);
}

// A token's block: its HTML, whether it holds raw HTML or a named element, and
// what the page guesses its height from before it is shown (its kind, its
// lines and its characters). It takes the token's place in the document's
// tokens: it keeps the token's type, text and definitions, all that is asked
// of a token that is not lexed again, and is its own block. (A long
// document's tokens, kept beside their blocks, were hundreds of thousands of
// objects more for the collector to carry from one generation to the next.)
function newBlock(token, html, rawHtml, headings, lines = linesOf(token.raw)) {
  const raw = token.raw;
  const block = { type: token.type, raw: raw, definitions: token.definitions, html: html, rawHtml: rawHtml,
                  headings: headings, lines: lines, rendered: null };
  block.rendered = block;
  return block;
}

// How many lines a block's text runs over (a line break that ends it starts
// none).
function linesOf(raw) {
  return 1 + breaksIn(raw, 0, raw.length - 1);
}

// How many line breaks `text` holds from `from` up to `to`.
function breaksIn(text, from, to) {
  let breaks = 0;
  for (let at = text.indexOf('\n', from); at >= 0 && at < to; at = text.indexOf('\n', at + 1))
    ++breaks;
  return breaks;
}

// The block a token renders to, made once per token and kept on it (a
// WeakMap of hundreds of thousands of tokens costs the collector more than
// the rendering). Blank lines render to nothing, and the blank lines of one
// short text share one block: they are half the blocks of a long document.
// (A text that short is the engine's own copy, not a part of the document's
// text that would keep all of it.)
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
      // Whether it holds a heading, or raw HTML that may give an element an
      // id: the page learns the ids of such blocks before it shows them.
      block = newBlock(token, html, rawHtml,
                       token.type === 'heading' || (rawHtml ? /<h[1-6]|\bid\s*=/i : /<h[1-6]/).test(html));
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
