// Code blocks are highlighted by a worker of their own (highlight-worker.js),
// one at a time, in the order they were shown: guessing the language of one
// tries every grammar, which in the page would hold scrolling up. Its HTML
// comes back as highlight.js makes it, spans and escaped text only, which
// the page checks before it takes it.
'use strict';

const PreviewHighlighting = Object.freeze({
  // Highlighting for a page whose highlighter runs the script at `address`;
  // `none` is the page's shared empty list, `batches()` the batches of copies
  // whose code waits for the copies' highlighter, `markAgain(code)` marks a
  // search's hits again in the block of a code block the highlighter is done
  // with (highlighted or not), and
  // `schedule()` asks for a slice of the page's work. Returns queue(codes)
  // for the code blocks shown, hasQueue(), clearQueue(), busy() (code shown
  // still to highlight), copy(code, batch) and stopCopies() for the copies,
  // and the scheduler's task that sends the queue to the highlighter.
  make({ address, none, batches, markAgain, schedule }) {
    // How long a highlighter with nothing to do is kept: a second, or half a
    // minute once it has every grammar (which takes it up to a second to load
    // and make ready again, for code whose language it guesses).
    const highlighterRestMs = 1000;
    const fullHighlighterRestMs = 30000;

    const highlightSpan = /<span class="[\w\- .]*">|<\/span>/g;

    function madeByHighlighter(html) {
      return typeof html === 'string' && !html.replace(highlightSpan, '').includes('<');
    }

    // Highlighted code by its classes and text. A rendering of the whole
    // document brings back code blocks that were highlighted the time before;
    // guessing a block's language tries every grammar, so the result is worth
    // keeping.
    const highlighted = new Map();
    let highlightQueue = [];
    let highlightNext = 0;
    let highlighter = null;
    const asked = new Map(); // request id → code block
    let nextHighlight = 0;

    function classesOf(block) {
      return block.className + '\n' + (block.parentNode?.className ?? '');
    }

    function applyHighlight(block, made) {
      // In highlight.js's own order, so that the HTML comes out the same.
      block.dataset.highlighted = 'yes';
      block.classList.add(...made.classes);
      block.innerHTML = made.html;
    }

    function highlightedBlock(reply) {
      if (reply.all === true)
        highlighterFull = true;
      const block = asked.get(reply.id);
      asked.delete(reply.id);
      if (block === undefined)
        return;
      const key = classesOf(block) + '\n' + block.textContent;
      const same = twins.get(reply.id) ?? none;
      twins.delete(reply.id);
      if (copyAsked.get(key) === reply.id)
        copyAsked.delete(key);
      if (madeByHighlighter(reply.html) && Array.isArray(reply.classes) && !block.dataset.highlighted) {
        const made = { html: reply.html, classes: reply.classes.map(String) };
        applyHighlight(block, made);
        for (const twin of same)
          applyHighlight(twin, made);
        if (highlighted.size >= 4096)
          highlighted.delete(highlighted.keys().next().value);
        highlighted.set(key, made);
      }
      markAgain(block);
      let emptied = false;
      for (const batch of batches())
        emptied = (batch.pending.delete(reply.id) && batch.pending.size === 0) || emptied;
      if (emptied)
        schedule();
      if (asked.size === 0) {
        restHighlighter();
        schedule();
      }
    }

    // A highlighter that has had nothing to do for a while is ended, and with
    // it its grammars and what guessing left behind (megabytes the engine would
    // give back only some seconds later); code that comes after starts a new
    // one.
    let highlighterRest = 0;
    let highlighterFull = false; // it has every grammar
    function restHighlighter() {
      clearTimeout(highlighterRest);
      highlighterRest = setTimeout(function () {
        if (highlighter && asked.size === 0 && highlightNext >= highlightQueue.length) {
          highlighter.terminate();
          highlighter = null;
        }
      }, highlighterFull ? fullHighlighterRestMs : highlighterRestMs);
    }

    function startHighlighter() {
      highlighterFull = false;
      highlighter = new Worker(address);
      highlighter.onmessage = function (event) { highlightedBlock(event.data); };
      // Without it, code stays as it is.
      highlighter.onerror = function (event) {
        event.preventDefault();
        highlighter.terminate();
        highlighter = null;
        asked.clear();
        batches().forEach(function (batch) { batch.pending.clear(); });
        highlightQueue = [];
        highlightNext = 0;
        schedule();
      };
    }

    // Asks the highlighter for a code block (the copies' own for a copy's);
    // the request's number.
    function askHighlighter(code, forCopy) {
      if (!forCopy && !highlighter)
        startHighlighter();
      if (forCopy && !copyHighlighter) {
        copyHighlighter = new Worker(address);
        copyHighlighter.onmessage = function (event) { highlightedBlock(event.data); };
        // Without it, the copies keep their code as it is.
        copyHighlighter.onerror = function (event) {
          event.preventDefault();
          stopCopyHighlighter();
          batches().forEach(function (batch) {
            batch.pending.forEach(function (id) { asked.delete(id); });
            batch.pending.clear();
          });
          copyAsked.clear();
          twins.clear();
          schedule();
        };
      }
      asked.set(++nextHighlight, code);
      (forCopy ? copyHighlighter : highlighter).postMessage({ id: nextHighlight, classes: classesOf(code),
                                                               text: code.textContent });
      return nextHighlight;
    }

    // The copies' highlighter, ended once every copy is made.
    let copyHighlighter = null;
    // The copies' code blocks asked for by their classes and text, each
    // request's number with the blocks of the same classes and text that
    // take its answer too (a long document repeats many of its code blocks).
    const copyAsked = new Map();
    const twins = new Map();

    // Highlights a copy's code block, at once when code of its classes and
    // text was highlighted before; else the batch waits for it.
    function highlightCopy(code, batch) {
      const key = classesOf(code) + '\n' + code.textContent;
      const known = highlighted.get(key);
      if (known) {
        applyHighlight(code, known);
        return;
      }
      let id = copyAsked.get(key);
      if (id === undefined) {
        id = askHighlighter(code, true);
        copyAsked.set(key, id);
        twins.set(id, []);
      } else {
        twins.get(id).push(code);
      }
      batch.pending.add(id);
    }

    function stopCopyHighlighter() {
      copyHighlighter?.terminate();
      copyHighlighter = null;
    }

    // Sends queued code blocks to the highlighter (those highlighted before
    // take their HTML at once) until `deadline`. True when none is left.
    function highlightUntil(deadline) {
      while (highlightNext < highlightQueue.length) {
        const block = highlightQueue[highlightNext++];
        if (!block.isConnected || block.dataset.highlighted)
          continue;
        const key = classesOf(block) + '\n' + block.textContent;
        const known = highlighted.get(key);
        if (known) {
          applyHighlight(block, known);
          markAgain(block);
        } else {
          askHighlighter(block);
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

    // Whether the highlighter has code of the page (not of a copy) to do.
    function highlightingShown() {
      for (const code of asked.values()) {
        if (code.isConnected)
          return true;
      }
      return false;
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
      return highlightNext < highlightQueue.length || highlightingShown();
    }

    const task = { name: 'highlighting', step(turn) { return highlightUntil(turn.deadline); },
                   idle() { return !busy(); } };

    return Object.freeze({ queue: queue, hasQueue: hasQueue, clearQueue: clearQueue, busy: busy, copy: highlightCopy,
                           stopCopies: stopCopyHighlighter, task: task });
  }
});
