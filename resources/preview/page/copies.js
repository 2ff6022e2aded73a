// Acts on the whole document (a search, copying it all, the export) work
// from each block's copy, not from the page: laying out every block of a
// long document takes seconds. A block's copy is what a page that showed
// every block would hold of it: its HTML cleaned, its code highlighted and
// its anchors without ids, as the export writes it (`parts`, with the ids
// its named elements want, `ids`, to be written as the heading tree gives
// them); the texts of its text nodes, as mark.js looks for hits in them
// (`pieces`); and its text as the page reads it (`text`, with the line
// breaks it wants before and after it). A unit's copy is its first
// block's.
// A copy is made of the unit's HTML alone, so one is made for each HTML
// once: a block that comes again, or that repeats another (a long
// document repeats many of its blocks), takes the copy made for that HTML.
// Copies are made once the page has nothing more pressing to do, in slices
// of the page's own length, and in longer ones while an act waits for
// them; several batches are cleaned while the highlighter goes over the
// code of those before them.
'use strict';

const PreviewCopies = Object.freeze({
  // The copies of the page's blocks (`blocks()`), which are shown one by one
  // unless the whole document is shown in one piece (`whole()`) or could not
  // be rendered (`failed()`); `rendered()` tells whether rendering is done.
  // Units are cleaned by `cleaned(list)` (should it fail, `showWhole()`),
  // their code highlighted by `highlightCopy(code, batch)` and the copies'
  // highlighter ended by `stopHighlighter()`; a copy is read in
  // `probeDocument` with the page's own `getAttribute`, its text by
  // `readText(root, pieces)`, its elements with an id of their own found by
  // `namedIn(nodes)`. `schedule()` asks for a slice of the page's
  // work and `scheduled()` tells whether one is due; the copies made ahead go
  // in slices of `sliceMs`. Returns what the page asks of it (see the object
  // at the end), with the scheduler's task that serves those who wait for
  // every copy.
  make({ blocks, whole, failed, rendered, cleaned, showWhole, highlightCopy, stopHighlighter, probeDocument,
         getAttribute, readText, namedIn, none, schedule, scheduled, sliceMs }) {
    let prepareAt = 0;      // the blocks before it have their copies, or wait for a batch's
    let batches = [];       // batches whose code the copies' highlighter has: {units, pending, kept}
    const batchesAtOnce = 8;
    let wholeWaiters = [];  // callbacks waiting for every copy
    // The copy of a block whose copy a batch makes (its code being highlighted).
    const coming = Object.freeze({});
    // Copies by the HTML they were made of, and the blocks waiting for the
    // copy of an HTML a batch makes.
    let copies = new Map();
    const waitingFor = new Map(); // HTML → [block, its members, block, its members, ...]
    // How long cleaning takes, in milliseconds a character: a batch is as long
    // as a slice cleans (at least one unit).
    let cleanRate = 1 / 1024;

    // Whether every block has its copy (then also the export and the
    // clipboard can be made at once).
    function preparedNow() {
      const list = blocks();
      while (prepareAt < list.length && (list[prepareAt].lead !== null || list[prepareAt].copy !== null))
        ++prepareAt;
      return whole() || failed() || (rendered() && batches.length === 0 && prepareAt >= list.length);
    }

    // The HTML a unit's copy is made of (kept with its first block while its
    // members stay).
    function unitHtml(lead) {
      if (lead.members.length === 0)
        return lead.html;
      if (lead.unit?.members !== lead.members)
        lead.unit = { members: lead.members, html: lead.html + lead.members.map(function (member) { return member.html; }).join('') };
      return lead.unit.html;
    }

    // Makes copies until `deadline`: true once every block has one, false
    // when the time is spent, null when it waits for something else (the
    // rendering, the highlighter), which schedules the page's work. The
    // copies have a highlighter of their own, so that the page's code waits
    // for none of theirs.
    function prepare(deadline) {
      for (;;) {
        // A batch of small blocks is a thousand copies and more: they are
        // kept a slice at a time too.
        for (const batch of batches) {
          if (batch.pending.size === 0 && !keepCopies(batch, deadline))
            return false;
        }
        batches = batches.filter(function (batch) { return batch.kept < batch.units.length; });
        if (preparedNow()) {
          stopHighlighter();
          forgetUnusedCopies();
          return true;
        }
        if (!rendered() || batches.length >= batchesAtOnce)
          return null;
        const now = performance.now();
        if (now >= deadline)
          return false;
        const units = [];
        let length = 0;
        const wanted = (deadline - now) / cleanRate;
        const list = blocks();
        let at = prepareAt;
        for (; at < list.length && (length === 0 || length < wanted); ++at) {
          // Looking blocks up takes its time too, on a document of many.
          if ((at & 1023) === 0 && performance.now() >= deadline)
            break;
          const block = list[at];
          if (block.lead !== null || block.copy !== null)
            continue;
          const html = unitHtml(block);
          const made = copies.get(html);
          if (made !== undefined) {
            block.copy = made;
            continue;
          }
          block.copy = coming;
          const waiting = waitingFor.get(html);
          if (waiting !== undefined) {
            waiting.push(block, block.members);
            continue;
          }
          waitingFor.set(html, [block, block.members]);
          units.push({ lead: block, members: block.members, html: html, made: null });
          length += html.length;
        }
        if (units.length === 0) {
          // The time is spent, or every block waits for a batch's copy; or
          // has its copy.
          if (at < list.length || batches.length)
            return at < list.length ? false : null;
          continue;
        }
        const started = performance.now();
        const made = cleaned(units.flatMap(function (unit) { return [unit.lead].concat(unit.members); }));
        if (!made) {
          showWhole();
          return true;
        }
        cleanRate = 0.7 * cleanRate + 0.3 * Math.max(1e-5, (performance.now() - started) / length);
        const batch = { units: units, pending: new Set(), kept: 0 };
        batches.push(batch);
        let index = 0;
        for (const unit of units) {
          unit.made = made[index];
          index += 1 + unit.members.length;
          for (const code of unit.made.code)
            highlightCopy(code, batch);
        }
      }
    }

    // Keeps the copies of a batch until `deadline`; true once all are. A
    // block that changed meanwhile (it left the document, or its unit was
    // joined anew) is looked at again.
    function keepCopies(batch, deadline) {
      for (; batch.kept < batch.units.length;) {
        const unit = batch.units[batch.kept++];
        const copy = copyOf(unit.made.nodes);
        copies.set(unit.html, copy);
        // The blocks waiting, each with the members it had then.
        const waiting = waitingFor.get(unit.html) ?? none;
        for (let index = 0; index < waiting.length; index += 2) {
          const block = waiting[index];
          if (block.copy !== coming)
            continue;
          if (!block.gone && block.lead === null && block.members === waiting[index + 1]) {
            block.copy = copy;
          } else {
            block.copy = null;
            prepareAt = 0;
          }
        }
        waitingFor.delete(unit.html);
        if (performance.now() >= deadline)
          return batch.kept >= batch.units.length;
      }
      return true;
    }

    // The copies no block holds any more go, once every block has its own:
    // those of an HTML that an edit took out.
    function forgetUnusedCopies() {
      if (copies.size < 1024 || copies.size < 2 * blocks().length)
        return;
      const kept = new Map();
      for (const block of blocks()) {
        if (block.lead === null && block.copy !== null && block.copy !== coming)
          kept.set(unitHtml(block), block.copy);
      }
      copies = kept;
    }

    function copyOf(nodes) {
      // In the cleaner's document, which shows nothing and loads nothing: a
      // picture of a block far below is not fetched for its copy.
      const holder = (nodes[0]?.ownerDocument ?? probeDocument).createElement('div');
      holder.append(...nodes);
      // Each named element's id stands in the HTML as its number between two
      // NULs (which no text or attribute the parser made holds), to be written
      // as the heading tree gave it; so does a heading's anchor's link to it,
      // and the anchor gives up the id it shares with its heading.
      const ids = [];
      for (const element of namedIn([holder])) {
        const anchor = element.querySelector(':scope > .header-anchor');
        if (anchor !== null && anchor.id === element.id) {
          anchor.removeAttribute('id');
          if (getAttribute.call(anchor, 'href') === '#' + element.id)
            anchor.setAttribute('href', '#\0' + ids.length + '\0');
        }
        ids.push(element.id);
        element.id = '\0' + (ids.length - 1) + '\0';
      }
      const pieces = [];
      const text = readText(holder, pieces);
      return { parts: holder.innerHTML.split('\0'), ids: ids.length ? ids : none, pieces: pieces, text: text.text,
               before: text.before, after: text.after };
    }

    // Calls `callback` once every block has its copy.
    function whenPrepared(callback) {
      wholeWaiters.push(callback);
      schedule();
    }

    // Whether the callbacks waiting for every copy were called: false when
    // the time is spent, null when the copies wait for something else.
    function serveWholeWaiters(deadline) {
      const done = prepare(deadline);
      if (done !== true)
        return done;
      const called = wholeWaiters;
      wholeWaiters = [];
      called.forEach(function (callback) { callback(); });
      return true;
    }

    // A long document's copies are made in slices of their own once the page
    // has nothing more pressing to do, so that the first act on the whole
    // document finds them; the page's own work goes first (the page is
    // settled meanwhile). A shorter one's are made when an act first asks for
    // them, which takes a fraction of a second: made ahead, they would keep
    // the engine busy for a second after every opening of a file.
    const aheadLength = 512 * 1024;
    let preparing = false;
    const copyChannel = new MessageChannel();
    copyChannel.port1.onmessage = function () {
      preparing = false;
      if (scheduled() || wholeWaiters.length)
        return;
      if (prepare(performance.now() + sliceMs) === false)
        prepareSoon();
    };

    // Whether the blocks' HTML reaches `aheadLength`.
    function preparesAhead() {
      let length = 0;
      for (const block of blocks()) {
        length += block.html.length;
        if (length >= aheadLength)
          return true;
      }
      return false;
    }

    function prepareSoon() {
      if (!preparing && !preparedNow() && preparesAhead()) {
        preparing = true;
        copyChannel.port2.postMessage(null);
      }
    }

    const task = { name: 'waiting for every copy', step(turn) {
      return wholeWaiters.length ? serveWholeWaiters(turn.deadline) : true;
    }, idle() { return true; } };

    return Object.freeze({
      // The blocks from `at` on are to be looked at again.
      changedFrom(at) { prepareAt = Math.min(prepareAt, at); },
      batches() { return batches; },
      // Whether an act waits for every copy.
      awaited() { return wholeWaiters.length > 0; },
      preparedNow: preparedNow, preparesAhead: preparesAhead, whenPrepared: whenPrepared, prepareSoon: prepareSoon,
      task: task
    });
  }
});
