// The code blocks shown in the page are highlighted by the page's
// highlighters (page/highlighter.js), in the order they were shown, before
// any code highlighted ahead. A result comes back as highlight.js makes it,
// spans and escaped text only (the highlighters check it). A long one is
// parsed in slices, apart from the page, and then takes the code's place at
// once: parsed in the page, the highlighted HTML of a block of megabytes
// would hold it for a second.
'use strict';

const PreviewHighlighting = Object.freeze({
  // Highlighting of the code shown, by the `highlighter`; `markAgain(code)`
  // marks a search's hits again in a code block just highlighted, and
  // `schedule()` asks for a slice of the page's work. Returns queue(codes)
  // for the code blocks shown, hasQueue(), clearQueue(), busy() (code shown
  // still to highlight), keyOf(code) and classesOf(code) (what a code block
  // is known by to the highlighter), and the scheduler's task that asks for
  // the queued code and puts long results in.
  make({ highlighter, markAgain, schedule }) {
    let highlightQueue = [];
    let highlightNext = 0;
    // The code blocks shown that wait for a result, by their key.
    const waiting = new Map();
    // Long results being parsed, in turn: {code, made, at (the next part),
    // fragment}.
    let parsing = [];

    function classesOf(code) {
      return code.className + '\n' + (code.parentNode?.className ?? '');
    }

    function keyOf(code) {
      return classesOf(code) + '\n' + code.textContent;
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
          if (made !== null && code.isConnected && !code.dataset.highlighted)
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
          highlighter.want(key, classesOf(code), code.textContent, PreviewHighlighter.shown, answered(key));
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
        const { html, cuts } = item.made;
        const range = code.ownerDocument.createRange();
        range.selectNodeContents(code);
        while (item.at <= cuts.length) {
          const from = item.at === 0 ? 0 : cuts[item.at - 1];
          const to = item.at < cuts.length ? cuts[item.at] : html.length;
          item.fragment.append(range.createContextualFragment(html.slice(from, to)));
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

    function queue(codes) {
      for (const code of codes)
        highlightQueue.push(code);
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

    return Object.freeze({ queue: queue, hasQueue: hasQueue, clearQueue: clearQueue, busy: busy, keyOf: keyOf,
                           classesOf: classesOf, task: task });
  }
});
