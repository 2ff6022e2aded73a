// Acts on the whole document (a search, copying it all, the export) work
// from each block's copy, not from the page: laying out every block of a
// long document takes seconds. A block's copy is what a page that showed
// every block would hold of it: its HTML cleaned and its anchors without ids,
// as the export writes it (`parts`, with the ids its named elements want,
// `ids`, to be written as the heading tree gives them, and its code blocks,
// `codes`); the texts of its text nodes, as mark.js looks for hits in them
// (`pieces`); and its text as the page reads it (`text`, with the line
// breaks it wants before and after it). A unit's copy is its first block's.
// A copy is made of the unit's HTML alone, so one is made for each HTML
// once: a block that comes again, or that repeats another (a long
// document repeats many of its blocks), takes the copy made for that HTML.
// Copies are made once the page has nothing more pressing to do, in slices
// of the page's own length, and in longer ones while an act waits for
// them.
// A block's copy (`copy`) and a lead's joined HTML (`unit`) are this
// module's: written here alone, read by the others through copyOf(block) and
// dropped through dropCopy(lead).
// A copy does not wait for its code to be highlighted: the acts that need
// only the text (a search, the text copied) have it at once. Each code block
// of a copy takes its highlighting once the highlighters have made it (its
// texts then are those of the highlighted code, as the page's are); the
// export, which writes it, waits for it.
'use strict';

const PreviewCopies = Object.freeze({
  // The copies of the page's blocks (`blocks()`), which are shown one by one
  // unless the whole document is shown in one piece (`whole()`) or could not
  // be rendered (`failed()`); `rendered()` tells whether rendering is done,
  // `gone(block)` whether a block was taken out of the page (page/
  // heightmap.js). Units are cleaned by `cleaned(list)` (should it fail,
  // `showWhole()`), their code highlighted by the `highlighter`, which knows
  // a code block by `keyOf(code)` and `classesOf(code)`; until then a code
  // block's text is in
  // the texts `codeTexts(text)` gives; `highlighted(copy)` is told of a copy
  // whose texts changed with its code's highlighting. A copy is read in
  // `probeDocument` with the page's own `getAttribute`, its text by
  // `readText(root, pieces)`, its elements with an id of their own found by
  // `namedIn(nodes)`. `schedule()` asks for a slice of the page's
  // work and `scheduled()` tells whether one is due; the copies made ahead go
  // in slices of `sliceMs`. Returns what the page asks of it (see the object
  // at the end), with the scheduler's task that serves those who wait for
  // every copy.
  make({ blocks, whole, failed, rendered, gone, cleaned, showWhole, highlighter, keyOf, classesOf, codeTexts,
         highlighted, probeDocument, getAttribute, readText, namedIn, none, schedule, scheduled, sliceMs }) {
    let prepareAt = 0;      // the blocks before it have their copies
    let wholeWaiters = [];  // callbacks waiting for every copy
    let codeWaiters = [];   // callbacks waiting for every copy with its code highlighted
    let codesAwaited = 0;   // code blocks of copies that those wait for
    // Copies by the HTML they were made of.
    let copies = new Map();
    // How long making a copy takes, in milliseconds a character: a batch is
    // as long as a slice makes (at least one unit).
    let copyRate = 1 / 1024;

    // Whether every block has its copy (then also the text copied can be
    // made at once).
    function preparedNow() {
      const list = blocks();
      while (prepareAt < list.length && (list[prepareAt].lead !== null || list[prepareAt].copy !== null))
        ++prepareAt;
      return whole() || failed() || (rendered() && prepareAt >= list.length);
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
    // when the time is spent, null when it waits for the rendering, which
    // schedules the page's work.
    function prepare(deadline) {
      for (;;) {
        if (preparedNow()) {
          forgetUnusedCopies();
          return true;
        }
        if (!rendered())
          return null;
        const now = performance.now();
        if (now >= deadline)
          return false;
        const units = [];
        const twins = []; // blocks whose HTML a unit of the batch has
        const inBatch = new Set();
        let length = 0;
        const wanted = (deadline - now) / copyRate;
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
            hold(block, made);
            made.codes.forEach(function (slot) { highlightSlot(made, slot, PreviewHighlighter.ahead); });
          } else if (inBatch.has(html)) {
            twins.push(block);
          } else {
            inBatch.add(html);
            units.push({ lead: block, html: html });
            length += html.length;
          }
        }
        if (units.length === 0) {
          // The time is spent, or every block has its copy.
          if (at < list.length)
            return false;
          continue;
        }
        const started = performance.now();
        const made = cleaned(units.flatMap(function (unit) { return [unit.lead].concat(unit.lead.members); }));
        if (!made) {
          showWhole();
          return true;
        }
        let index = 0;
        for (const unit of units) {
          const copy = makeCopy(made[index].nodes, made[index].code);
          index += 1 + unit.lead.members.length;
          copies.set(unit.html, copy);
          hold(unit.lead, copy);
          copy.codes.forEach(function (slot) { highlightSlot(copy, slot, PreviewHighlighter.ahead); });
        }
        for (const block of twins)
          hold(block, copies.get(unitHtml(block)));
        copyRate = 0.7 * copyRate + 0.3 * Math.max(1e-5, (performance.now() - started) / length);
      }
    }

    // A block takes a copy; the copy knows who holds it (its code is
    // highlighted only while some block does).
    function hold(block, copy) {
      block.copy = copy;
      if (copy.holders.length >= 64 && (copy.holders.length & 63) === 0)
        copy.holders = copy.holders.filter(function (holder) { return !gone(holder) && holder.copy === copy; });
      copy.holders.push(block);
    }

    // The copies no block holds any more go, once every block has its own:
    // those of an HTML that an edit took out.
    function forgetUnusedCopies() {
      if (copies.size < 1024 || copies.size < 2 * blocks().length)
        return;
      const kept = new Map();
      for (const block of blocks()) {
        if (block.lead === null && block.copy !== null)
          kept.set(unitHtml(block), block.copy);
      }
      copies = kept;
    }

    // A code block of a copy stands in its texts and its HTML as its number
    // between two NULs (which no text or attribute the parser made holds)
    // until it is highlighted; so does each id, to be written as the export
    // numbers it, and a heading's anchor's link to it.
    const numbered = /^\0(\d+)\0$/;

    function makeCopy(nodes, codes) {
      // In the cleaner's document, which shows nothing and loads nothing: a
      // picture of a block far below is not fetched for its copy.
      const holder = (nodes[0]?.ownerDocument ?? probeDocument).createElement('div');
      holder.append(...nodes);
      // The code blocks, each read as its text, in its number's place.
      const slots = codes.map(function (code, index) {
        const text = code.textContent;
        // (The parser leaves a text of more than 65,536 characters in
        // several.)
        const plain = Array.prototype.every.call(code.childNodes, function (node) { return node.nodeType === Node.TEXT_NODE; });
        const slot = { shell: code.cloneNode(false), plain: plain ? null : code.outerHTML, key: keyOf(code),
                       classes: classesOf(code), text: text, run: -1, result: undefined, asked: Infinity, html: null,
                       awaited: false };
        if (plain && text !== '')
          code.replaceChildren('\0' + index + '\0');
        return slot;
      });
      const pieces = [];
      const read = readText(holder, pieces);
      let text = read.text;
      if (slots.length && text.includes('\0')) {
        text = text.split('\0').map(function (part, at) { return at % 2 ? slots[Number(part)].text : part; }).join('');
      }
      // The texts, in runs: those between code blocks, and each code block's.
      const runs = [];
      let run = [];
      for (const piece of pieces) {
        const match = slots.length ? numbered.exec(piece) : null;
        if (match === null) {
          run.push(piece);
          continue;
        }
        const slot = slots[Number(match[1])];
        runs.push(run, codeTexts(slot.text));
        slot.run = runs.length - 1;
        run = [];
      }
      runs.push(run);
      // Each named element's id stands in the HTML as its number, to be
      // written as the heading tree gave it; so does a heading's anchor's link
      // to it, and the anchor gives up the id it shares with its heading. A
      // code block stands there as "c" and its number.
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
      codes.forEach(function (code, index) { code.replaceWith('\0c' + index + '\0'); });
      const copy = {
        parts: holder.innerHTML.split('\0'), ids: ids.length ? ids : none, codes: slots.length ? slots : none,
        holders: [], runs: runs, flat: runs.length === 1 ? runs[0] : null,
        get pieces() { return this.flat ?? (this.flat = this.runs.flat()); },
        text: text, before: read.before, after: read.after
      };
      return copy;
    }

    // Asks for the highlighting of a copy's code block, with `priority`,
    // unless it has it or asked for it with that priority already; the copy
    // takes it when it comes. (A request no block wanted any more by its
    // turn went: a block that takes the copy again asks again.)
    function highlightSlot(copy, slot, priority) {
      if (slot.result !== undefined || slot.asked <= priority)
        return;
      const known = highlighter.lookup(slot.key);
      if (known !== undefined) {
        takeHighlighting(copy, slot, known);
        return;
      }
      slot.asked = priority;
      highlighter.want(slot.key, slot.classes, slot.text, priority, function (made) {
        takeHighlighting(copy, slot, made);
      }, function () {
        return copy.holders.some(function (block) { return !gone(block) && block.copy === copy; });
      });
    }

    function takeHighlighting(copy, slot, made) {
      if (slot.result !== undefined)
        return;
      if (made !== undefined)
        slot.result = made;
      else
        slot.asked = Infinity;
      if (slot.awaited) {
        slot.awaited = false;
        if (--codesAwaited <= 0)
          schedule();
      }
      if (made === undefined)
        return;
      if (made === null || made.ends === null || slot.run < 0)
        return;
      const ends = made.ends;
      const texts = new Array(ends.length);
      for (let index = 0; index < ends.length; ++index)
        texts[index] = slot.text.slice(index ? ends[index - 1] : 0, ends[index]);
      copy.runs[slot.run] = texts;
      copy.flat = null;
      highlighted(copy);
    }

    // The HTML of code block `index` of a copy: highlighted once it is,
    // written as the page's serialiser writes the code (its text, or the
    // highlighted code with quotes as they are and no-break spaces as
    // references). Written when first asked: a block of megabytes takes a
    // while to write, and the export mostly finds it highlighted.
    function codeHtml(copy, index) {
      const slot = copy.codes[index];
      if (!slot.result) {
        if (slot.plain === null)
          slot.plain = openTag(slot.shell) + slot.text.replace(/[&<>\u00a0]/g, function (found) {
            return found === '&' ? '&amp;' : found === '<' ? '&lt;' : found === '>' ? '&gt;' : '&nbsp;';
          }) + '</code>';
        return slot.plain;
      }
      if (slot.html === null) {
        const code = slot.shell.cloneNode(false);
        code.dataset.highlighted = 'yes';
        code.classList.add(...slot.result.classes);
        slot.html = openTag(code) + slot.result.html.replace(/&quot;|&#x27;|\u00a0/g, function (found) {
          return found === '&quot;' ? '"' : found === '&#x27;' ? "'" : '&nbsp;';
        }) + '</code>';
      }
      return slot.html;
    }

    // An empty code element's opening tag, as the serialiser writes it.
    function openTag(code) {
      const tag = code.outerHTML;
      return tag.slice(0, tag.lastIndexOf('</'));
    }

    // Calls `callback` once every block has its copy.
    function whenPrepared(callback) {
      wholeWaiters.push(callback);
      schedule();
    }

    // Calls `callback` once every block has its copy and the copy its code
    // highlighted.
    function whenHighlighted(callback) {
      codeWaiters.push(callback);
      codesAwaited = 0;
      schedule();
    }

    // The code blocks of the blocks' copies still to be highlighted are
    // waited for, and asked for first after the code shown; the number of
    // them.
    function awaitCodes() {
      const seen = new Set();
      let count = 0;
      for (const block of blocks()) {
        const copy = block.copy;
        if (block.lead !== null || copy === null || copy.codes.length === 0 || seen.has(copy))
          continue;
        seen.add(copy);
        for (const slot of copy.codes) {
          if (slot.result !== undefined)
            continue;
          if (!slot.awaited) {
            highlightSlot(copy, slot, PreviewHighlighter.awaited);
            if (slot.result !== undefined)
              continue;
            slot.awaited = true;
          }
          ++count;
        }
      }
      return count;
    }

    // Whether every copy has its code highlighted.
    function highlightedNow() {
      if (!preparedNow())
        return false;
      if (whole() || failed())
        return true;
      return blocks().every(function (block) {
        return block.lead !== null || block.copy === null
          || block.copy.codes.every(function (slot) { return slot.result !== undefined; });
      });
    }

    // Whether the callbacks waiting for every copy were called: false when
    // the time is spent, null when the copies wait for something else.
    function serveWaiters(deadline) {
      const done = prepare(deadline);
      if (done !== true)
        return done;
      const called = wholeWaiters;
      wholeWaiters = [];
      called.forEach(function (callback) { callback(); });
      // Once the code awaited is highlighted, the copies are looked at again:
      // an edit may have brought others meanwhile.
      if (codeWaiters.length === 0 || codesAwaited > 0)
        return true;
      if (!whole() && !failed()) {
        codesAwaited = awaitCodes();
        if (codesAwaited > 0)
          return true;
      }
      const highlightedCalled = codeWaiters;
      codeWaiters = [];
      highlightedCalled.forEach(function (callback) { callback(); });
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
      if (scheduled() || wholeWaiters.length || codeWaiters.length)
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
      return wholeWaiters.length || codeWaiters.length ? serveWaiters(turn.deadline) : true;
    }, idle() { return true; } };

    return Object.freeze({
      // The blocks from `at` on are to be looked at again.
      changedFrom(at) { prepareAt = Math.min(prepareAt, at); },
      // The copy of a block alone or of a unit's first block, or null while
      // it has none.
      copyOf(block) { return block.copy; },
      // The unit of `lead` changed: its copy goes (the caller tells from
      // where the blocks are to be looked at again).
      dropCopy(lead) { lead.copy = null; },
      // Whether an act waits for every copy.
      awaited() { return wholeWaiters.length > 0 || codeWaiters.length > 0; },
      preparedNow: preparedNow, highlightedNow: highlightedNow, preparesAhead: preparesAhead,
      whenPrepared: whenPrepared, whenHighlighted: whenHighlighted, prepareSoon: prepareSoon, codeHtml: codeHtml,
      task: task
    });
  }
});
