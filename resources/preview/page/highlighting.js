// The code blocks shown in the page are highlighted by the page's
// highlighters (page/highlighter.js), in the order they were shown, before
// any code highlighted ahead. A result comes back as highlight.js makes it,
// spans and escaped text only (the highlighters check it).
//
// A long code block is shown in parts of a hundred lines or so, each laid
// out only once it comes near the part in view: laid out whole, a block of a
// megabyte held the page for a second each time anything in it changed (a
// search's marks, its highlighting). Its text is cut at the start of a line
// once a part is long enough; highlighted, where the highlighter cut its
// HTML, a part opening again the spans open where it starts. Its highlighted
// parts are parsed in slices, apart from the page, and then take the code's
// place at once.
'use strict';

const PreviewHighlighting = Object.freeze({
  // Highlighting of the code shown, by the `highlighter`; `markAgain(code)`
  // marks a search's hits again in a code block just highlighted, and
  // `schedule()` asks for a slice of the page's work. Returns joinParts(root)
  // (the long code in a copy of the page whole again), queue(codes)
  // for the code blocks shown, hasQueue(), clearQueue(), busy() (code shown
  // still to highlight), keyOf(code) and classesOf(code) (what a code block
  // is known by to the highlighter), textsOf(text) (a code block's text in
  // the texts the page holds it in before it is highlighted), and the
  // scheduler's task that asks for the queued code and puts long results in.
  make({ highlighter, markAgain, schedule }) {
    let highlightQueue = [];
    let highlightNext = 0;
    // The code blocks shown that wait for a result, by their key.
    const waiting = new Map();
    // Long results being parsed, in turn: {code, made, at (the next part),
    // fragment}.
    let parsing = [];

    // A code block of `longCode` of text and more is shown in parts: a part
    // ends at the end of the first line that makes it `partLength` long (as
    // highlight-worker.js cuts the highlighted HTML).
    const longCode = 64 * 1024;
    const partLength = 8 * 1024;

    // A part that starts inside spans of the highlighted code opens them
    // again, each marked as going on from the part before.
    const continued = 'data-continued';

    // Where the parts of a code block of `length` end whose text stands in
    // `texts`, one after the other.
    function cutsIn(texts, length) {
      const cuts = [];
      if (length < longCode)
        return cuts;
      // The next line break from `from` on; `from` only grows.
      let piece = 0;
      let start = 0;
      const lineBreak = function (from) {
        for (; piece < texts.length; start += texts[piece].length, ++piece) {
          const at = from - start < texts[piece].length ? texts[piece].indexOf('\n', Math.max(0, from - start)) : -1;
          if (at >= 0)
            return start + at;
        }
        return -1;
      };
      for (let at = lineBreak(partLength - 1); at >= 0 && at + 1 < length; at = lineBreak(at + partLength))
        cuts.push(at + 1);
      return cuts;
    }

    function textsOf(text) {
      const cuts = cutsIn([text], text.length);
      if (cuts.length === 0)
        return [text];
      return cuts.concat(text.length).map(function (end, index) { return text.slice(index ? cuts[index - 1] : 0, end); });
    }

    // A part of a code block holding `content`, of `texts`: as high as its
    // lines (and no wider than the block) until it is laid out.
    function partOf(content, texts) {
      const part = content.ownerDocument.createElement('span');
      part.className = 'code-part';
      let lines = texts.at(-1)?.endsWith('\n') ? 0 : 1;
      for (const text of texts) {
        for (let at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', at + 1))
          ++lines;
      }
      part.style.containIntrinsicSize = 'auto 0px auto ' + 1.5 * lines + 'em';
      part.append(content);
      return part;
    }

    // A long code block's text in parts, before it is highlighted: its texts
    // (the parser leaves a text of more than 65,536 characters in several)
    // cut where a part ends. (Reading the text of a block of megabytes at
    // once, as one string, took 50-100 ms.)
    function showInParts(code) {
      const nodes = Array.from(code.childNodes);
      if (!nodes.every(function (node) { return node.nodeType === Node.TEXT_NODE; }))
        return;
      const texts = nodes.map(function (node) { return node.data; });
      const length = texts.reduce(function (sum, text) { return sum + text.length; }, 0);
      const cuts = cutsIn(texts, length);
      if (cuts.length === 0)
        return;
      const made = code.ownerDocument;
      const parts = [];
      let part = made.createDocumentFragment();
      let partTexts = [];
      let cut = 0;
      let start = 0;
      nodes.forEach(function (node, index) {
        let text = texts[index];
        const end = start + text.length;
        // A text a part ends in is made anew in pieces (splitting a text of
        // megabytes again and again copied the rest of it each time).
        let rest = cut < cuts.length && cuts[cut] < end ? null : node;
        while (cut < cuts.length && cuts[cut] <= end) {
          const at = cuts[cut++] - start;
          part.append(rest ?? made.createTextNode(text.slice(0, at)));
          partTexts.push(text.slice(0, at));
          parts.push(partOf(part, partTexts));
          part = made.createDocumentFragment();
          partTexts = [];
          text = text.slice(at);
          start += at;
          rest = null;
          if (text === '')
            break;
        }
        if (text !== '') {
          part.append(rest ?? made.createTextNode(text));
          partTexts.push(text);
        }
        start = end;
      });
      if (partTexts.length)
        parts.push(partOf(part, partTexts));
      code.replaceChildren(...parts);
      keys.set(code, texts);
    }

    function classesOf(code) {
      return code.className + '\n' + (code.parentNode?.className ?? '');
    }

    // The texts of the long code blocks put in parts, as they were put in,
    // for their keys (reading a block of megabytes again, with a search's
    // marks in it, took a slice of a tenth of a second).
    const keys = new WeakMap();

    function keyOf(code) {
      const texts = keys.get(code);
      return classesOf(code) + '\n' + (texts === undefined ? code.textContent : texts.join(''));
    }

    function apply(code, made) {
      if (made.cuts !== null) {
        parsing.push({ code: code, made: made, at: 0, fragment: code.ownerDocument.createDocumentFragment() });
        schedule();
        return;
      }
      mark(code, made);
      code.innerHTML = made.html;
      markAgain(code);
    }

    // In highlight.js's own order, so that the HTML comes out the same.
    function mark(code, made) {
      code.dataset.highlighted = 'yes';
      code.classList.add(...made.classes);
    }

    function answered(key) {
      return function (made) {
        const codes = waiting.get(key) ?? [];
        waiting.delete(key);
        for (const code of codes) {
          if (made && code.isConnected && !code.dataset.highlighted)
            apply(code, made);
        }
        if (waiting.size === 0)
          schedule();
      };
    }

    // Asks for the queued code blocks (those whose result is known take it at
    // once) until `deadline`. True when none is left.
    function highlightUntil(deadline) {
      while (highlightNext < highlightQueue.length) {
        const code = highlightQueue[highlightNext++];
        if (!code.isConnected || code.dataset.highlighted)
          continue;
        const key = keyOf(code);
        const known = highlighter.lookup(key);
        if (known !== undefined) {
          if (known !== null)
            apply(code, known);
        } else if (waiting.has(key)) {
          waiting.get(key).push(code);
        } else {
          waiting.set(key, [code]);
          highlighter.want(key, classesOf(code), code.textContent, PreviewHighlighter.shown, answered(key), function () {
            return waiting.get(key)?.some(function (code) { return code.isConnected; }) === true;
          });
        }
        if (performance.now() >= deadline)
          break;
      }
      if (highlightNext < highlightQueue.length)
        return false;
      highlightQueue = [];
      highlightNext = 0;
      return true;
    }

    // Parses long results a part at a time until `deadline`; true when none
    // is left.
    function parseUntil(deadline) {
      while (parsing.length) {
        const item = parsing[0];
        const code = item.code;
        if (!code.isConnected || code.dataset.highlighted) {
          parsing.shift();
          continue;
        }
        const { html, cuts, opens } = item.made;
        const range = code.ownerDocument.createRange();
        range.selectNodeContents(code);
        while (item.at <= cuts.length) {
          const from = item.at === 0 ? 0 : cuts[item.at - 1];
          const to = item.at < cuts.length ? cuts[item.at] : html.length;
          const again = item.at === 0 || opens === null ? '' : opens[item.at - 1];
          const parsed = range.createContextualFragment(again.replaceAll('<span ', '<span ' + continued + ' ')
                                                        + html.slice(from, to));
          item.fragment.append(partOf(parsed, [parsed.textContent]));
          ++item.at;
          if (performance.now() >= deadline && item.at <= cuts.length)
            return false;
        }
        parsing.shift();
        mark(code, item.made);
        code.replaceChildren(item.fragment);
        markAgain(code);
        if (performance.now() >= deadline)
          return parsing.length === 0;
      }
      return true;
    }

    // The code blocks just shown (not yet in the page, or just put in): a
    // long one is put in parts at once, before a search marks its hits.
    function queue(codes) {
      for (const code of codes) {
        showInParts(code);
        highlightQueue.push(code);
      }
    }

    function hasQueue() {
      return highlightQueue.length > 0;
    }

    function clearQueue() {
      highlightQueue = [];
      highlightNext = 0;
    }

    function busy() {
      if (highlightNext < highlightQueue.length)
        return true;
      for (const codes of waiting.values()) {
        if (codes.some(function (code) { return code.isConnected; }))
          return true;
      }
      return parsing.some(function (item) { return item.code.isConnected; });
    }

    const task = { name: 'highlighting', step(turn) {
      return highlightUntil(turn.deadline) && parseUntil(turn.deadline);
    }, idle() { return !busy(); } };

    // The highlighted code of `root` whole again, as highlight.js made it: its
    // parts give way to their nodes, and a span that goes on from the part
    // before joins the span it goes on.
    function joinParts(root) {
      for (const part of root.querySelectorAll('.code-part'))
        part.replaceWith(...part.childNodes);
      for (const span of root.querySelectorAll('[' + continued + ']')) {
        const before = span.previousSibling;
        if (before !== null && before.nodeType === Node.ELEMENT_NODE && before.className === span.className)
          before.append(...span.childNodes);
        else
          span.before(...span.childNodes);
        span.remove();
      }
    }

    return Object.freeze({ joinParts: joinParts, queue: queue, hasQueue: hasQueue, clearQueue: clearQueue, busy: busy,
                           keyOf: keyOf, classesOf: classesOf, textsOf: textsOf, task: task });
  }
});
