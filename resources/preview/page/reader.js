// Reading HTML before it is cleaned: the page learns of a block's HTML
// (whether it leaves an element open, where a unit of blocks ends, which
// headings it holds) long before it cleans and shows the block, by parsing it
// in documents that show nothing, run nothing and load nothing; and it cleans
// blocks many at a time, each block's nodes found again by a marker after it.
'use strict';

const PreviewReader = Object.freeze({
  // Reads HTML in the `probeDocument`, where `standsAlone(html)` tells
  // whether an HTML leaves the parser where it found it and `onlyComments`
  // matches an HTML of comments alone; cleans it with `sanitize(html)` and
  // `finish(fragment)`, a marker with the attribute `blockEnd` after each
  // block, and takes off the attribute `codeMark` of the code blocks the
  // renderer made. A unit is `unitLength` long at most (its `length`: see
  // page/blocks.js); once it ends,
  // its headings are read by `headingsBetween(first, end, body)` (entries,
  // or null when they do not read as they will once cleaned). `none` is the
  // page's shared empty list. Returns what the page asks of it (see the
  // object at the end).
  make({ probeDocument, standsAlone, onlyComments, sanitize, finish, blockEnd, codeMark, unitLength,
         headingsBetween, none }) {
    // Many blocks go through the probe document's parser at once, each followed
    // by a comment of the page's own: a comment changes nothing of the tree
    // around it, and one that lands in the body itself shows that nothing was
    // left open before it.
    const markPrefix = crypto.getRandomValues(new Uint32Array(1))[0].toString(36) + ':';

    function markAt(index) {
      return '<!--' + markPrefix + index + '-->';
    }

    // The marks that stand in the body itself, by their index.
    function marksIn(body) {
      const found = new Map();
      for (let node = body.firstChild; node !== null; node = node.nextSibling) {
        if (node.nodeType === Node.COMMENT_NODE && node.data.startsWith(markPrefix))
          found.set(Number(node.data.slice(markPrefix.length)), node);
      }
      return found;
    }

    // standsAlone() for each HTML of `list`, asked of many at once: each comes
    // after a mark and before a probe paragraph of its own. A probe that comes
    // out whole and plain in the body, with the next mark right after it,
    // shows that the parser is back where it began; a block after such a probe
    // stands alone when its own probe does too. Those after a probe that did
    // not are asked again, in the next round, fewer at a time while many are.
    function eachStandsAlone(list) {
      const alone = new Array(list.length);
      const body = probeDocument.body;
      let asked = list.map(function (html, index) { return index; });
      let count = 32;
      while (asked.length) {
        const later = [];
        for (let start = 0; start < asked.length;) {
          let html = '';
          let end = start;
          for (; end < asked.length && end - start < count && html.length < probeLength; ++end)
            html += markAt(end) + list[asked[end]] + '<p>' + end + '</p>';
          body.innerHTML = html + markAt(end);
          const marks = marksIn(body);
          const laterBefore = later.length;
          let clean = true;
          for (let index = start; index < end; ++index) {
            const probe = marks.get(index + 1)?.previousSibling;
            const good = probe != null && probe.nodeName === 'P' && probe.attributes.length === 0
              && probe.childNodes.length === 1 && probe.firstChild.nodeType === Node.TEXT_NODE
              && probe.firstChild.data === String(index);
            if (clean)
              alone[asked[index]] = good || onlyComments.test(list[asked[index]]);
            else
              later.push(asked[index]);
            clean = good;
          }
          body.replaceChildren();
          count = later.length > laterBefore ? Math.max(4, count >> 1) : Math.min(256, count * 2);
          start = end;
        }
        asked = later;
      }
      return alone;
    }

    // How much HTML the probe document parses at once when it asks whether
    // blocks stand alone.
    const probeLength = 16 * 1024;

    // A unit's HTML as the parser takes it in, block by block: a document of
    // its own, written to as blocks join the unit, a comment that names the
    // block before it after the blocks where the unit most likely ends (see
    // readUnit) and after every `markGap` of HTML in between (a comment after
    // each of a long unit's many small blocks made the parser's work a good
    // part larger). A comment that lands in the body itself tells of a block
    // after which nothing is left open, which standsAlone() then confirms
    // (formatting still to be carried on does not change where a comment
    // lands); should such candidates fail, fewer are asked, at lengths that
    // double. A unit's document is parsed once however it grows, also across
    // messages while a long document comes (see `keptReader`).
    function newReader() {
      const doc = document.implementation.createHTMLDocument('');
      doc.open();
      // In the body from the start, where a <frameset> of the document's is
      // ignored as it is when a block is cleaned.
      doc.write('<body><wbr>');
      return { doc: doc, htmls: [], seen: doc.body.lastChild, tries: 0, asked: 0 };
    }

    // How much HTML a reader takes in at most between two comments (see
    // readUnit). A unit that is back where it began after a block with no
    // comment after it ends at the next block that has one: the blocks in
    // between come out the same cleaned with it as they would alone.
    const markGap = 1024;

    // The reader of the last unit left open at the end of the document, for
    // the unit that goes on with it.
    let keptReader = null;

    // Keeps the reader of a unit left open at the end of the document.
    function keep(reader) {
      keptReader = reader;
    }

    function readerFor(lead) {
      const kept = keptReader;
      keptReader = null;
      return kept !== null && kept.htmls[0] === lead.html ? kept : newReader();
    }

    // Writes the blocks of the unit `open` from `from` on that its reader does
    // not have yet; returns the index of the first of them after which its HTML
    // is found back where it began (see markGap), or -1. A unit that ends
    // here, or that is as long as a unit may be, learns its headings from the
    // same document, where they read as they will once cleaned.
    function readUnit(open, from) {
      const unit = open.blocks;
      let reader = open.reader;
      let first = 0;
      while (first < unit.length && first < reader.htmls.length && reader.htmls[first] === unit[first].html)
        ++first;
      if (first < unit.length && first < reader.htmls.length) {
        reader = open.reader = newReader();
        first = 0;
      }
      const body = reader.doc.body;
      // The blocks a comment follows: each of raw HTML, each whose next block
      // with HTML is raw HTML or none, and one in each `markGap` of HTML in
      // between. (A block without HTML, one of the blank lines between blocks,
      // changes nothing.)
      const start = reader.htmls.length;
      const marked = new Array(Math.max(0, unit.length - start)).fill(false);
      for (let index = unit.length - 1, rawAfter = true; index >= start; --index) {
        if (unit[index].html) {
          marked[index - start] = unit[index].rawHtml || rawAfter;
          rawAfter = unit[index].rawHtml;
        }
      }
      let html = '';
      let unmarked = 0;
      for (let index = start; index < unit.length; ++index) {
        const block = unit[index];
        html += block.html;
        reader.htmls.push(block.html);
        unmarked += block.html.length;
        if (index >= from && block.html && (marked[index - start] || unmarked >= markGap)) {
          html += '<!--' + index.toString(36) + '-->';
          unmarked = 0;
        }
      }
      reader.doc.write(html);
      const candidates = [];
      if (reader.seen?.parentNode !== body)
        reader.seen = null;
      for (let node = reader.seen ? reader.seen.nextSibling : body.firstChild; node !== null; node = node.nextSibling) {
        if (node.nodeType === Node.COMMENT_NODE)
          candidates.push(node);
      }
      reader.seen = body.lastChild;
      let last = -1;
      let end = null;
      for (const mark of candidates) {
        const index = parseInt(mark.data, 36);
        if (!(index >= from && index < unit.length))
          continue;
        const joined = unit.slice(0, index + 1).map(function (block) { return block.html; }).join('');
        if (reader.tries >= 4 && joined.length < 2 * reader.asked)
          continue;
        ++reader.tries;
        reader.asked = joined.length;
        if (standsAlone(joined)) {
          last = index;
          end = mark;
          break;
        }
      }
      open.headings = null;
      if ((last >= 0 || open.length >= unitLength)
          && unit.slice(0, last >= 0 ? last + 1 : unit.length).some(function (block) { return block.named; }))
        open.headings = headingsBetween(body.firstChild, end, body);
      return last;
    }

    // The code blocks the renderer made within `nodes`, their mark taken off
    // before they are ever in the page.
    function takeCode(nodes) {
      const selector = '[' + codeMark + ']';
      const found = [];
      for (const node of nodes) {
        if (node.nodeType !== Node.ELEMENT_NODE && node.nodeType !== Node.DOCUMENT_FRAGMENT_NODE)
          continue;
        if (node.nodeType === Node.ELEMENT_NODE && node.matches(selector))
          found.push(node);
        found.push(...node.querySelectorAll(selector));
      }
      for (const code of found)
        code.removeAttribute(codeMark);
      return found;
    }

    // A long code block as the renderer writes it: its text escaped, each
    // character the parser would read otherwise written as one of these
    // references, and nothing else the parser or the sanitiser would change.
    // Such a block is made into its nodes here, without the parser and the
    // sanitiser, which for a block of a megabyte held the page for a fifth
    // of a second and more (they make the same nodes of it).
    const longCode = 64 * 1024;
    const renderedCode = new RegExp('^<pre><code ' + codeMark + '=""(?: class="(language-[\\w+#.-]*)")?>([^<>"\']*)</code></pre>\n$');
    const unescapedText = /&(?!(?:amp|lt|gt|quot|#39);)|[\0\r]/;
    const references = { '&amp;': '&', '&lt;': '<', '&gt;': '>', '&quot;': '"', '&#39;': "'" };

    // The parts of a unit that is one such code block (its class and its
    // escaped text), or null. The last answer is kept: a block is asked
    // about twice when it ends a batch (see cleaned()).
    let lastAsked = null;
    let lastAnswer = null;
    function renderedCodeOf(unit) {
      const html = unit.html;
      if (html.length < longCode || unit.members.length !== 0 || unit.cut)
        return null;
      if (html !== lastAsked) {
        const match = renderedCode.exec(html);
        lastAsked = html;
        lastAnswer = match === null || unescapedText.test(match[2]) ? null : match;
      }
      return lastAnswer;
    }

    // The nodes and code of a unit that is one such code block, or null.
    function codePieces(unit) {
      const match = renderedCodeOf(unit);
      if (match === null)
        return null;
      const pre = probeDocument.createElement('pre');
      const code = probeDocument.createElement('code');
      if (match[1] !== undefined)
        code.setAttribute('class', match[1]);
      code.textContent = match[2].replace(/&(?:amp|lt|gt|quot|#39);/g, function (reference) { return references[reference]; });
      pre.appendChild(code);
      return { nodes: [pre, probeDocument.createTextNode('\n')], code: [code] };
    }

    // Cleans the HTML of `list` (blocks, in order, each joined unit whole) at
    // once; for each block its nodes and its code blocks, or null when the
    // markers did not come through one for one. A unit's nodes are its first
    // block's; a unit cut short (see joinUnits in page/blocks.js) leaves an
    // element open, so that a marker after it would land inside: the blocks
    // up to it are cleaned apart from those after it.
    function cleaned(list) {
      const marker = '<div ' + blockEnd + '=""></div>';
      const made = [];
      for (let at = 0; at < list.length;) {
        const pieces = codePieces(list[at]);
        if (pieces !== null) {
          made.push(pieces);
          ++at;
          continue;
        }
        const units = [];
        let html = '';
        let cut = false;
        while (at < list.length && !cut && (units.length === 0 || renderedCodeOf(list[at]) === null)) {
          const unit = [list[at]].concat(list[at].members);
          at += unit.length;
          units.push(unit);
          html += unit.map(function (block) { return block.html; }).join('');
          cut = list[at - unit.length].cut;
          if (!cut)
            html += marker;
        }
        const fragment = finish(sanitize(html));
        let nodes = [];
        let count = 0;
        for (const node of Array.from(fragment.childNodes)) {
          if (node.nodeType === Node.ELEMENT_NODE && node.hasAttribute(blockEnd)) {
            node.remove();
            if (count < units.length)
              made.push(...piecesOf(units[count], nodes));
            ++count;
            nodes = [];
          } else {
            nodes.push(node);
          }
        }
        if (cut && count === units.length - 1)
          made.push(...piecesOf(units[count++], nodes));
        else if (nodes.length !== 0)
          return null;
        if (count !== units.length)
          return null;
      }
      return made;
    }

    // A unit's cleaned nodes and code blocks, given to its first block.
    function piecesOf(unit, nodes) {
      return unit.map(function (block, index) {
        return index === 0 ? { nodes: nodes, code: takeCode(nodes) } : { nodes: none, code: none };
      });
    }

    return Object.freeze({ markAt: markAt, marksIn: marksIn, eachStandsAlone: eachStandsAlone, readerFor: readerFor,
                           keep: keep, readUnit: readUnit, takeCode: takeCode, cleaned: cleaned });
  }
});
