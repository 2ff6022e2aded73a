// The code blocks shown in the page are highlighted by the page's
// highlighters (page/highlighter.js), in the order they were shown, before
// any code highlighted ahead. A result comes back as highlight.js makes it,
// spans and escaped text only (the highlighters check it).
//
// A long code block is shown in parts of some hundreds of lines, each laid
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
    const partLength = 32 * 1024;

    // A part that starts inside spans of the highlighted code opens them
    // again, each marked as going on from the part before.
    const continued = 'data-continued';

    function cutsOf(text) {
      const cuts = [];
      if (text.length < longCode)
        return cuts;
      for (let at = text.indexOf('\n', partLength - 1); at >= 0 && at + 1 < text.length;
           at = text.indexOf('\n', at + partLength))
        cuts.push(at + 1);
      return cuts;
    }

    function textsOf(text) {
      const cuts = cutsOf(text);
      if (cuts.length === 0)
        return [text];
      return cuts.concat(text.length).map(function (end, index) { return text.slice(index ? cuts[index - 1] : 0, end); });
    }

    // A part of a code block holding `content`, of `text`: as high as its
    // lines until it is laid out.
    function partOf(content, text) {
      const part = content.ownerDocument.createElement('span');
      part.className = 'code-part';
      let lines = text.endsWith('\n') ? 0 : 1;
      for (let at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', at + 1))
        ++lines;
      part.style.containIntrinsicSize = 'auto ' + 1.5 * lines + 'em';
      part.append(content);
      return part;
    }

    // A long code block's text in parts, before it is highlighted. (The
    // parser leaves a text of more than 65,536 characters in several.)
    function showInParts(code) {
      if (!Array.prototype.every.call(code.childNodes, function (node) { return node.nodeType === Node.TEXT_NODE; }))
        return;
      const text = code.textContent;
      const texts = textsOf(text);
      if (texts.length > 1) {
        code.replaceChildren(...texts.map(function (text) { return partOf(code.ownerDocument.createTextNode(text), text); }));
        keys.set(code, classesOf(code) + '\n' + text);
      }
    }

    function classesOf(code) {
      return code.className + '\n' + (code.parentNode?.className ?? '');
    }

    // The keys of the long code blocks put in parts, read as they were put
    // in (reading a block of megabytes again, with a search's marks in it,
    // took a slice of a tenth of a second).
    const keys = new WeakMap();

    function keyOf(code) {
      return keys.get(code) ?? classesOf(code) + '\n' + code.textContent;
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
          item.fragment.append(partOf(parsed, parsed.textContent));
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
