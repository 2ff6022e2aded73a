// What the preview page and its renderer (render-worker.js) say to each
// other, loaded by both: the kinds of requests, how a block's facts are
// packed, the table of block kinds, the markup of the headings the renderer
// writes (which the page reads back without parsing) and the rule that makes
// a heading's id of its text (which the host follows too).
//
// Requests from the page:
//   {kind: "setup", codeMark, headingMark}     the attributes that mark the
//                                              code blocks and the headings
//                                              the renderer makes
//   {kind: "taken"}                            the page has taken the last
//                                              list: the next may come
//   {id, kind: "text", text}                   the whole text
//   {id, kind: "start", text}, {kind: "more", text}, {id, kind: "last", text}
//                                              the whole text in pieces; only
//                                              the last is answered as a
//                                              request (the first may bring
//                                              a first screen)
//   {id, kind: "edit", start, removed, inserted}  a change of the last text
// Messages to the page, in lists (but the first), each list once the page
// has taken the one before:
//   {started: true}                              first, once the library is loaded
//   {id, from, to, html: [...], facts: Int32Array, done, screen, more}
//       the blocks from..to (end excluded) are replaced by the blocks of
//       `html`, with their facts packed in `facts` (see pack()); `done`
//       marks the last message for a request (which changes nothing),
//       `screen` the first screen of a long document, `more` a part of a
//       longer message whose next part follows it at once
//   {id, from, to: from + 1, patch: {at, removed, html}, facts, done}
//       the block `from` is replaced by one whose HTML is its own with
//       `removed` characters at `at` replaced by `html` (a change inside a
//       long code block), with its facts packed in `facts`
//   {id, error, library}                         the text cannot be rendered;
//                                                `library`: the Markdown
//                                                library is missing or lacks
//                                                what the renderer needs
const MarvolinProtocol = (function () {
  'use strict';

  const requests = Object.freeze({
    setup: 'setup', taken: 'taken', text: 'text', start: 'start', more: 'more', last: 'last', edit: 'edit'
  });

  // A block's kind, as far as the page guesses its height from it: its index
  // here (blocks of any other kind are the first).
  const kinds = Object.freeze(['', 'code', 'heading']);

  // Three numbers for each block, in one array: whether it holds raw HTML
  // (1) or a named element (2: a heading, or an element with an id) and its kind (4 × its index in `kinds`), its lines,
  // its characters. Tens of thousands of small objects each would take the
  // renderer a second to write out and the page as long to read.
  const factsPerBlock = 3;

  // `message` as it goes to the page: its blocks (each with its `html`,
  // `rawHtml`, `headings`, `type`, `lines` and `raw` text) as their HTML and
  // their packed facts; a block that changes by a patch, as its patch and
  // its facts.
  function pack(message) {
    if (!message.blocks)
      return message;
    if (message.patch)
      return { id: message.id, from: message.from, to: message.to, done: message.done, patch: message.patch,
               facts: packedFacts(message.blocks) };
    const list = message.blocks;
    return { id: message.id, from: message.from, to: message.to, done: message.done, screen: message.screen,
             more: message.more, html: list.map(function (block) { return block.html; }), facts: packedFacts(list) };
  }

  function packedFacts(list) {
    const facts = new Int32Array(factsPerBlock * list.length);
    list.forEach(function (block, index) {
      facts[factsPerBlock * index] = (block.rawHtml ? 1 : 0) | (block.headings ? 2 : 0)
        | 4 * Math.max(0, kinds.indexOf(block.type));
      facts[factsPerBlock * index + 1] = block.lines;
      facts[factsPerBlock * index + 2] = block.raw.length;
    });
    return facts;
  }

  // The blocks of a packed message, each made by `make(html, rawHtml,
  // headings, kind, lines, characters)`.
  function unpack(message, make) {
    const facts = message.facts;
    return message.html.map(function (html, index) {
      const flags = facts[factsPerBlock * index];
      return make(html, (flags & 1) !== 0, (flags & 2) !== 0, kinds[flags >> 2], facts[factsPerBlock * index + 1],
                  facts[factsPerBlock * index + 2]);
    });
  }

  // The HTML of a block that changes by `patch`, of its HTML `before`.
  function patched(before, patch) {
    return before.slice(0, patch.at) + patch.html + before.slice(patch.at + patch.removed);
  }

  // Headings carry their id as a data attribute through the page's sanitiser
  // and get it as their id afterwards: the sanitiser drops ids that equal a
  // property of the document ("title", "links", "images"), which would leave
  // such headings unreachable. The page adds their anchor then too.
  const headingId = 'data-heading-id';
  const headingClass = 'mt-4 mb-3 border-bottom pb-1 heading-node';

  // A heading as the renderer writes it, of level `depth`, with the id `id`,
  // its inline HTML `inner` and the attribute `mark` (none when empty).
  function headingHtml(depth, id, inner, mark) {
    return '<h' + depth + ' ' + headingId + '="' + id + '" class="' + headingClass + '"'
      + (mark ? ' ' + mark + '=""' : '') + '>' + inner + '</h' + depth + '>\n';
  }

  // What matches a heading the renderer wrote with the attribute `mark`:
  // its level, id and inline HTML.
  function headingPattern(mark) {
    return new RegExp('^<h([1-6]) ' + headingId + '="([^"&<>]*)" class="' + headingClass + '" ' + mark
      + '="">([^]*)</h\\1>\n$');
  }

  // A heading's id: tags removed, lower case, only letters (of any script),
  // digits, marks, "_", blanks and "-" kept, trimmed, each run of blanks one
  // "-". The host makes the id of a heading it scrolls to by the same rule.
  function slugOf(text) {
    return String(text)
      .replace(/<[^>]*>/g, '')
      .toLowerCase()
      .replace(/[^\p{L}\p{N}\p{M}_\s-]/gu, '')
      .trim()
      .replace(/\s+/g, '-');
  }

  return Object.freeze({ requests: requests, pack: pack, unpack: unpack, patched: patched, headingId: headingId,
                         headingHtml: headingHtml, headingPattern: headingPattern, slugOf: slugOf });
})();
