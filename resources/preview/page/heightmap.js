// The height map of the preview page: the blocks wait outside the page in
// runs until the part in view comes near them, each run standing in the
// content element as one empty element of about its height (its stand), and
// are then cleaned and shown together; or the whole document is shown in one
// piece, when its blocks do not come out one by one.
//
// Where a block stands is this module's, written here alone: its nodes once
// shown (`nodes`), the run it waits in (`run`), what cleaning made of it
// ahead of its showing (`cleaned`) and whether it was taken out of the page
// (`gone`). The other modules ask through nodesOf, waits, gone and
// showWaiting; the heading tree hands over the blocks it cleaned to read
// their headings (keepCleaned), and the blocks module has an open unit wait
// on in its run (waitsAtRunEnd, cleanAnew, extendRunOf).
'use strict';

const PreviewHeightMap = Object.freeze({
  // The runs of the page's `content`, whose blocks (`blocks()`) wait in runs
  // of `runLength` of HTML at most; a run within `nearMargin` of the part in
  // view is shown. Blocks are cleaned by `cleaned(list)`, their code blocks
  // taken by `takeCode(nodes)`, the whole document cleaned by
  // `finish(sanitize(html))`; a block shown goes to the `headingTree`, the
  // `finder` (a search's hits) and `highlighting` (its code). `pending()`
  // counts the renderings under way and `textComing()` tells whether a text
  // still comes in pieces; `reportSectionSoon()` reports the section in view,
  // `readersPlace()` takes the reader's place, which calling what it returns
  // keeps, `dragMoving()` tells whether the reader drags the scroll bar and
  // `schedule()` asks for a slice of the page's work. `none` is the
  // page's shared empty list. Returns what the page asks of it (see the object
  // at the end), with the scheduler's tasks that show the runs near the part
  // in view and serve those who wait for every block shown.
  make({ content, blocks, runLength, nearMargin, cleaned, takeCode, finish, sanitize, headingTree, finder,
         highlighting, pending, textComing, reportSectionSoon, readersPlace, dragMoving, schedule, none }) {
    // Whether the whole document is shown in one piece.
    let whole = false;

    // Runs of waiting blocks: {blocks, stand}, `stand` an empty element of
    // about the blocks' height where they stand in the page. A run comes near
    // the part in view (or is needed at once) and is shown whole.
    const runs = new Map(); // stand → run
    let soon = []; // runs to show, in the order they were queued
    // The runs to show only because they came near: one that goes out of
    // reach again before its turn (the reader scrolled on) waits again, unless
    // every run is wanted. The runs at the end of a document still coming are
    // not shown as they come near: the end moves on with each list (see
    // queueNear).
    const cameNear = new Set();
    const nearby = new IntersectionObserver(function (entries) {
      const moving = pending() > 0 || textComing() ? endRuns(2 * runLength) : null;
      for (const entry of entries) {
        const run = runs.get(entry.target);
        if (!run)
          continue;
        if (entry.isIntersecting) {
          if (!soon.includes(run) && !moving?.has(run)) {
            soon.push(run);
            cameNear.add(run);
          }
        } else if (cameNear.delete(run) && waiters.length === 0) {
          soon = soon.filter(function (other) { return other !== run; });
        }
      }
      if (soon.length)
        schedule();
    }, { rootMargin: nearMargin });

    // A guess of a waiting block's height, in lines of text: a code block has
    // its own lines, a heading about two and a half, other text wraps at the
    // width of the page (a character about 8.5 pixels wide).
    function guessedLines(block, perLine) {
      if (!block.html)
        return 0;
      if (block.kind === 'code')
        return block.lines + 2.5;
      if (block.kind === 'heading')
        return 2.5;
      return Math.max(block.lines, block.characters / perLine) + 0.7;
    }

    // Characters on a line of text: read once, and again whenever the content
    // has been laid out at another width (reading it before each slice of
    // blocks would lay the page out each time).
    let perLine = 80;
    let perLineRead = false;

    function measureLines() {
      perLine = Math.max(20, content.clientWidth / 8.5);
      perLineRead = true;
    }

    function sizeStand(run) {
      const lines = run.blocks.reduce(function (sum, block) { return sum + guessedLines(block, perLine); }, 0);
      run.stand.style.height = (lines * 1.5) + 'rem';
    }

    function newRun(list) {
      const stand = document.createElement('div');
      stand.setAttribute('aria-hidden', 'true');
      const run = { blocks: list, stand: stand };
      for (const block of list)
        block.run = run;
      sizeStand(run);
      runs.set(stand, run);
      nearby.observe(stand);
      return run;
    }

    function dropRun(run) {
      nearby.unobserve(run.stand);
      cameNear.delete(run);
      runs.delete(run.stand);
      run.stand.remove();
      run.blocks = [];
      soon = soon.filter(function (other) { return other !== run; });
    }

    function dropAllRuns() {
      for (const run of Array.from(runs.values()))
        dropRun(run);
    }

    // `list` as waiting blocks, in runs; returns the runs' stands.
    function standsFor(list) {
      const stands = [];
      let current = [];
      let length = 0;
      const close = function () {
        if (current.length)
          stands.push(newRun(current).stand);
        current = [];
        length = 0;
      };
      for (const block of list) {
        if (current.length && length + block.html.length > runLength && !block.lead)
          close();
        block.nodes = none;
        current.push(block);
        length += block.html.length;
      }
      close();
      return stands;
    }

    // Cleans the blocks of a run that are not yet; false when they could not
    // be cleaned one by one.
    function cleanRun(run) {
      const fresh = run.blocks.filter(function (block) { return !block.cleaned; });
      const made = fresh.length ? cleaned(fresh) : [];
      if (!made)
        return false;
      fresh.forEach(function (block, index) { block.cleaned = made[index]; });
      return true;
    }

    // Shows a run: its blocks' nodes take the place of its stand. False when
    // its blocks could not be cleaned one by one (the whole document is then
    // shown in one piece).
    function showRun(run) {
      if (!cleanRun(run)) {
        showWhole();
        return false;
      }
      const list = run.blocks;
      const nodes = [];
      for (const block of list) {
        shownSince += block.html.length;
        block.nodes = block.cleaned.nodes;
        highlighting.queue(block.cleaned.code);
        for (const code of block.cleaned.code)
          finder.own(code, block);
        block.cleaned = null;
        block.run = null;
        headingTree.shown(block);
        nodes.push(...block.nodes);
      }
      run.stand.replaceWith(...nodes);
      dropRun(run);
      for (const block of list) {
        finder.markShown(block);
      }
      // (While a long document comes, its first screen is what is in view:
      // the page is laid out for a report only once it is there.)
      if (pending() === 0)
        reportSectionSoon();
      // Its code is highlighted next, also when it was shown out of turn (a
      // heading the reader went to, say).
      if (highlighting.hasQueue())
        schedule();
      return true;
    }

    // Shows the runs that came near, in the order queued, for at most until
    // `deadline`. True when none is left. (A reader at the end of the page stays
    // there as the blocks take their own height: see page/scrolling.js.)
    function showSoon(deadline) {
      if (!soon.length)
        return true;
      // When every block is wanted (a search, the whole page copied), the
      // blocks are cleaned in slices and shown together: the page is then laid
      // out once, not once a slice, which with tens of thousands of blocks
      // takes a tenth of a second each time.
      const together = waiters.length > 0;
      if (together && !cleanAhead(deadline))
        return false;
      while (soon.length) {
        if (!showRun(soon[0]))
          return true;
        if (!together && performance.now() >= deadline)
          break;
      }
      return soon.length === 0;
    }

    // Cleans the runs to be shown, for at most until `deadline`; true once all
    // are (or once one cannot be cleaned alone: showing it shows the whole).
    function cleanAhead(deadline) {
      for (const run of soon) {
        if (!cleanRun(run))
          return true;
        if (performance.now() >= deadline)
          return run === soon[soon.length - 1];
      }
      return true;
    }

    function showAll() {
      queueAllRuns();
      showSoon(Infinity);
    }

    function queueAllRuns() {
      for (const run of runs.values()) {
        if (!soon.includes(run))
          soon.push(run);
      }
    }

    // Queues the runs that stand near the part in view now (the observer tells
    // of those that come near later, as the reader scrolls), and, once no
    // rendering is under way, those of the last screen of the page: a jump to
    // the end then lands on the end, not on a guess of where it is. (While a
    // long document still comes, its end moves on with each list: showing each
    // of those ends would clean and lay out a megabyte that nobody sees.)
    function queueNear() {
      if (pending() === 0) {
        for (const run of endRuns(2 * runLength)) {
          if (!soon.includes(run))
            soon.push(run);
        }
      }
      const height = window.innerHeight;
      for (const run of runs.values()) {
        if (soon.includes(run))
          continue;
        const box = run.stand.getBoundingClientRect();
        if (nearView(box.top, box.bottom, height))
          soon.push(run);
      }
    }

    // Whether what stands from `top` to `bottom` (as the view measures) is
    // near the part in view, as the observer's `nearMargin` has it, for a
    // view `height` high.
    function nearView(top, bottom, height) {
      return bottom >= -1.5 * height && top <= 2.5 * height;
    }

    // The runs that hold the last `length` of the blocks' HTML, last first.
    function endRuns(length) {
      const found = new Set();
      const list = blocks();
      let counted = 0;
      for (let at = list.length - 1; at >= 0 && counted < length; --at) {
        if (list[at].run)
          found.add(list[at].run);
        counted += list[at].html.length;
      }
      return found;
    }

    // Splits the run that holds `block` so that the block starts a run;
    // returns that run's stand.
    function standOf(block) {
      const run = block.run;
      const at = run.blocks.indexOf(block);
      if (at === 0)
        return run.stand;
      const rest = newRun(run.blocks.splice(at));
      sizeStand(run);
      run.stand.after(rest.stand);
      if (soon.includes(run))
        soon.push(rest);
      if (cameNear.has(run))
        cameNear.add(rest);
      return rest.stand;
    }

    function showWhole() {
      whole = true;
      dropAllRuns();
      finder.textChanged();
      const list = blocks();
      const fragment = finish(sanitize(list.map(function (block) { return block.html; }).join('')));
      list.forEach(function (block) {
        block.nodes = none;
        block.run = null;
        block.cleaned = null;
      });
      highlighting.queue(takeCode([fragment]));
      content.replaceChildren(fragment);
    }

    // Every block in the content element anew, waiting.
    function showAllBlocks() {
      whole = false;
      shownSince = 0;
      headingTree.changed();
      dropAllRuns();
      const list = blocks();
      for (const block of list)
        block.cleaned = null;
      content.replaceChildren(...standsFor(list));
      headingTree.learnAll(list);
    }

    // The node the blocks before `index` end before: the first node of the
    // first block from `index` on that is in the page, or null for the end.
    function anchorAt(index) {
      const list = blocks();
      for (let at = index; at < list.length; ++at) {
        const block = list[at];
        if (block.run)
          return standOf(block);
        const node = block.nodes.find(function (candidate) { return candidate.parentNode === content; });
        if (node)
          return node;
      }
      return null;
    }

    // The blocks shown that load something (a picture, a style sheet) are
    // cleaned again in their place, so that it comes from where it leads now;
    // those waiting are cleaned when shown. The others stay as they are, and
    // the reader stays where they were.
    const loadsSomething = /<(?:img|picture|source|video|audio|track|embed|object|link|style|image|input)\b|\s(?:src|srcset|poster|background|xlink:href)\s*=|url\(/i;

    // The blocks of `list` are to be cleaned anew when shown.
    function cleanAnew(list) {
      for (const block of list)
        block.cleaned = null;
    }

    function showAgain() {
      const list = blocks();
      cleanAnew(list);
      const again = [];
      for (const block of list) {
        if (block.lead === null && block.run === null && block.nodes.length
            && [block].concat(block.members).some(function (member) { return loadsSomething.test(member.html); }))
          again.push(block, ...block.members);
      }
      const made = cleaned(again);
      if (!made) {
        showWhole();
        return;
      }
      const place = readersPlace();
      again.forEach(function (block, index) {
        if (block.lead !== null)
          return;
        const before = block.nodes.filter(function (node) { return node.parentNode === content; });
        const nodes = made[index].nodes;
        if (before.length)
          before[0].before(...nodes);
        before.forEach(function (node) { node.remove(); });
        block.nodes = nodes;
        highlighting.queue(made[index].code);
        for (const code of made[index].code)
          finder.own(code, block);
        headingTree.showIds(block);
        finder.markShown(block);
      });
      place();
    }

    // Takes `list` out of the page; each run they waited in is cut down once
    // (a run holds hundreds of small blocks, which one by one would each walk).
    function removeBlocks(list) {
      const cut = new Set();
      for (const block of list) {
        block.gone = true;
        if (block.run) {
          cut.add(block.run);
          block.run = null;
        } else {
          block.nodes.forEach(function (node) { node.remove(); });
        }
      }
      for (const run of cut) {
        run.blocks = run.blocks.filter(function (block) { return !block.gone; });
        if (run.blocks.length === 0)
          dropRun(run);
        else
          sizeStand(run);
      }
    }

    // Whether the runs near the part in view are to be looked for once the
    // messages in hand are applied (see queueNear): looking lays the page out,
    // which a long list applied in slices would pay for in each slice, while
    // the observer tells of runs that come near meanwhile.
    let nearDue = false;
    function askNear() {
      nearDue = true;
    }
    function queueNearIfAsked() {
      if (nearDue) {
        nearDue = false;
        queueNear();
      }
    }

    // Reads the characters on a line unless they were read since the content
    // was last laid out at another width.
    function measureUnlessRead() {
      if (!perLineRead)
        measureLines();
    }

    // Whether the unit of `lead` waits whole in one run that its last block
    // `last` ends, not about to be shown: blocks that join the unit may wait
    // in that run with it (see extendRunOf).
    function waitsAtRunEnd(lead, last) {
      const run = lead.run;
      return run !== null && run.blocks[run.blocks.length - 1] === last && !soon.includes(run)
        && lead.members.every(function (block) { return block.run === run; });
    }

    // Adds the first `count` blocks of `list` at the end of the run `lead`
    // waits in.
    function extendRunOf(lead, list, count) {
      const run = lead.run;
      for (let index = 0; index < count; ++index) {
        list[index].run = run;
        run.blocks.push(list[index]);
      }
      sizeStand(run);
    }

    // The HTML of the blocks shown since the far ones last waited again.
    let shownSince = 0;

    // The blocks shown far from the part in view wait again, in runs, as
    // they did before they came near (a print shows every block, a reader
    // going through a long document shows one run after another, and every
    // block the page holds costs the engine time at each change of the
    // selection). They go all at once: the page is laid out again after
    // each change, in a time that grows with the blocks it holds. The caller
    // keeps the reader's place: a run stands at a guess of its height. The
    // units near the part in view are found by halving, and the page is
    // changed after.
    function waitAgainFar() {
      if (whole || waiters.length)
        return;
      // The units shown, in order: {at (its first block), count (of
      // blocks), nodes, placed (whether an element is among them)}.
      const isElement = function (node) { return node.nodeType === Node.ELEMENT_NODE; };
      const list = blocks();
      const shown = [];
      for (let at = 0; at < list.length;) {
        const lead = list[at];
        const count = lead.lead === null ? 1 + lead.members.length : 1;
        if (lead.run === null) {
          const nodes = [];
          for (let index = at; index < at + count; ++index) {
            for (const node of list[index].nodes) {
              if (node.parentNode === content)
                nodes.push(node);
            }
          }
          shown.push({ at: at, count: count, nodes: nodes, placed: nodes.some(isElement) });
        }
        at += count;
      }
      const placed = shown.filter(function (unit) { return unit.placed; });
      const height = window.innerHeight;
      const firstNear = PreviewScrolling.halve(placed.length, function (index) {
        const last = placed[index].nodes.findLast(isElement);
        return !nearView(-Infinity, last.getBoundingClientRect().bottom, height);
      });
      const afterNear = PreviewScrolling.halve(placed.length, function (index) {
        return nearView(placed[index].nodes.find(isElement).getBoundingClientRect().top, Infinity, height);
      });
      const near = new Set(placed.slice(firstNear, afterNear));
      // Stretches of far units next to each other (a unit without elements
      // goes with the one before it), each to wait in runs.
      const far = [];
      let stretch = null;
      let next = -1; // where a unit that goes on the stretch stands
      for (const unit of shown) {
        const goesOn = stretch !== null && unit.at === next;
        next = unit.at + unit.count;
        if (near.has(unit) || (!goesOn && !unit.placed)) {
          stretch = null;
          continue;
        }
        if (!goesOn) {
          stretch = { blocks: [], nodes: [] };
          far.push(stretch);
        }
        stretch.blocks.push(...list.slice(unit.at, next));
        stretch.nodes.push(...unit.nodes);
      }
      for (const { blocks: waitingAgain, nodes } of far) {
        if (nodes.length) {
          nodes[0].before(...standsFor(waitingAgain));
          nodes.forEach(function (node) { node.remove(); });
        }
      }
      shownSince = 0;
    }

    // Forgets every run: the blocks are to be forgotten too.
    function forget() {
      dropAllRuns();
      shownSince = 0;
      whole = false;
    }

    // Callbacks waiting for every block to be shown.
    let waiters = [];

    function whenAllShown(callback) {
      waiters.push(callback);
      queueAllRuns();
      schedule();
    }

    // No block is wanted any more for those waiting (a print called off):
    // only the runs near the part in view are shown.
    function stopShowingAll() {
      if (!waiters.length)
        return;
      waiters = [];
      soon = soon.filter(function (run) { return cameNear.has(run); });
      queueNear();
    }

    function finishWaiters() {
      if (!waiters.length)
        return;
      if (textComing())
        return;
      if (runs.size) {
        queueAllRuns();
        schedule();
        return;
      }
      const called = waiters;
      waiters = [];
      called.forEach(function (callback) { callback(); });
    }

    // While the reader drags the scroll bar, the runs near wait for the
    // pointer to rest (see page/scrolling.js).
    const showTask = { name: 'runs near the part in view', step(turn) { return dragMoving() || showSoon(turn.deadline); },
                       idle() { return soon.length === 0; } };
    const waitTask = { name: 'waiting for every block shown', step() {
      finishWaiters();
      return true;
    }, idle() { return waiters.length === 0; } };

    return Object.freeze({
      whole: function () { return whole; }, waiting: function () { return runs.size !== 0; },
      awaited: function () { return waiters.length !== 0; },
      // The nodes of a block shown (none while it waits, or while the whole
      // document is shown in one piece), whether it waits in a run, and
      // whether it was taken out of the page.
      nodesOf: function (block) { return block.nodes; }, waits: function (block) { return block.run !== null; },
      gone: function (block) { return block.gone; },
      // Shows the run a waiting block waits in; false when the whole document
      // was shown in one piece instead.
      showWaiting: function (block) { return showRun(block.run); },
      // The blocks of a unit cleaned ahead (`list`) keep what cleaning made of
      // them (`made`) for when they are shown.
      keepCleaned: function (list, made) { list.forEach(function (block, index) { block.cleaned = made[index]; }); },
      cleanAnew: cleanAnew,
      measureLines: measureLines, measureUnlessRead: measureUnlessRead, standsFor: standsFor,
      waitsAtRunEnd: waitsAtRunEnd, extendRunOf: extendRunOf, showSoon: showSoon, showAll: showAll,
      queueAllRuns: queueAllRuns, askNear: askNear, queueNearIfAsked: queueNearIfAsked, showWhole: showWhole,
      showAllBlocks: showAllBlocks, showAgain: showAgain, anchorAt: anchorAt, removeBlocks: removeBlocks,
      waitAgainFar: waitAgainFar, shownSinceWait: function () { return shownSince; },
      forget: forget, whenAllShown: whenAllShown, stopShowingAll: stopShowingAll, showTask: showTask, waitTask: waitTask
    });
  }
});
