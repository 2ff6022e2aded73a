// Searching the preview page: the hits of a search counted in every block's
// copy, marked with mark.js in the blocks shown, and scrolled into view, each
// block shown first.
'use strict';

const PreviewSearch = Object.freeze({
  // The search of the page's `content`, whose blocks (`blocks()`) are shown
  // one by one unless the whole document is shown in one piece (`whole()`)
  // or could not be rendered (`failed()`). The height map tells a block's
  // nodes (`nodesOf(block)`) and whether it waits (`waits(block)`), and
  // shows the run it waits in (`showWaiting(block)`); `bringIntoView(element,
  // options)` takes the reader to a hit (page/scrolling.js), `copyOf(block)`
  // is a block's copy (page/copies.js), whose texts the hits are counted in,
  // `whenPrepared(callback)` calls back once every block has its copy,
  // `schedule()` asks for a slice of the page's work (of `sliceMs`) and
  // `send(name, ...parameters)` reaches the host. mark.js comes with
  // useMarker() once the page has loaded. Returns, with what the page asks of
  // it, the scheduler's task that marks the hits of the blocks shown.
  make({ content, blocks, whole, failed, nodesOf, waits, showWaiting, bringIntoView, copyOf, whenPrepared, schedule,
         sliceMs, send }) {
    let Marker = null; // mark.js's constructor

    // The search shown: its options and the number of hits in all, and the
    // lead blocks with hits (`withHits`, in their order), each with how many
    // it has (`hits`) and the number of its first (`firstHits`). A block's
    // hits are this module's alone: they belong to the search, and go with
    // it. A block's hits are marked once it is shown. A newer search, or a
    // clear, always wins over a search before it: each has a number, and one
    // that is no longer the last does nothing more.
    let searching = null;
    let searchNumber = 0;
    // Blocks shown when the search came whose hits are still to be marked:
    // the first hit's block is marked at once, then the others for a slice,
    // the rest in the slices after it (a long unit takes tens of
    // milliseconds); each before a step to one of its hits.
    let unmarked = new Set();

    // The expressions mark.js looks for, with the options given, in its order:
    // its own, as it tells them when asked to (marking nothing).
    function expressionsOf(options) {
      const made = [];
      const tell = function (message) {
        const told = /^mark\.js: Searching with expression "\/(.*)\/([a-z]*)"$/s.exec(message);
        if (told)
          made.push(new RegExp(told[1], told[2]));
      };
      new Marker(document.createElement('div')).mark(options.keyword, Object.assign({}, options, {
        debug: true, log: { debug: tell, info: tell, warn: function () {}, error: function () {} }
      }));
      return made;
    }

    // How many hits mark.js makes in text nodes of these texts: each keyword
    // in turn, the longest first, in each text from where the last hit ended,
    // the texts of the hits made before included (each a text of its own).
    function countHits(pieces, expressions) {
      let count = 0;
      let texts = pieces;
      expressions.forEach(function (expression, index) {
        const next = index < expressions.length - 1 ? [] : null;
        for (let text of texts) {
          for (;;) {
            expression.lastIndex = 0;
            const match = expression.exec(text);
            if (match === null || match[2] === '')
              break;
            ++count;
            const start = match.index + match[1].length;
            const end = start + match[2].length;
            if (next !== null)
              next.push(text.slice(0, start), text.slice(start, end));
            text = text.slice(end);
          }
          if (next !== null)
            next.push(text);
        }
        texts = next;
      });
      return count;
    }

    // mark.js, once it is checked to tell the expressions it searches with as
    // the count reads them (see expressionsOf): a log worded otherwise would
    // count no hit anywhere, while the page marks them. Without it, nothing
    // is marked or counted, and the page says why.
    function useMarker(constructor) {
      Marker = constructor;
      if (Marker === null)
        return;
      const options = { keyword: ['probe'], className: 'search-match', separateWordSearch: false };
      const text = 'A probe, a Probe.';
      const holder = document.createElement('div');
      holder.textContent = text;
      new Marker(holder).mark(options.keyword, options);
      const expressions = expressionsOf(options);
      const marks = holder.getElementsByClassName('search-match').length;
      if (expressions.length === 1 && marks === 2 && countHits([text], expressions) === marks)
        return;
      Marker = null;
      console.error('The search library (mark.js) lacks what the preview relies on: '
                    + 'its debug log of the expressions it searches with.');
    }

    function runSearch(options, toFirst) {
      unmark();
      if (whole() || failed()) {
        marker()?.mark(options.keyword, options);
        marked = true;
        const hits = Array.from(document.getElementsByClassName('search-match'));
        hits.forEach(function (element, index) { element.classList.add('search-match-' + index); });
        searching = null;
        if (toFirst)
          showHit(0, hits[0]);
        send('searchResults', hits.length);
        return;
      }
      const expressions = Marker ? expressionsOf(options) : [];
      // Blocks that repeat one another share their copy, counted once.
      const counted = new Map();
      const countOf = function (block) {
        const copy = copyOf(block);
        if (copy === null || expressions.length === 0)
          return 0;
        let count = counted.get(copy);
        if (count === undefined) {
          count = countHits(copy.pieces, expressions);
          counted.set(copy, count);
        }
        return count;
      };
      searching = Object.assign({ options: options, expressions: expressions, counted: counted }, numbered(countOf));
      unmarked = new Set(searching.withHits.filter(function (block) {
        return !waits(block) && nodesOf(block).length;
      }));
      if (toFirst)
        showHit(0, null);
      send('searchResults', searching.total);
      if (!markUntil(performance.now() + sliceMs))
        schedule();
    }

    // The hits of the lead blocks, each block's numbered on from those before
    // it: how many in all (`total`), and the blocks with hits (`withHits`),
    // each with how many (`hits`, as `countOf(block)` tells) and the number of
    // its first (`firstHits`).
    function numbered(countOf) {
      const hits = new Map();
      const firstHits = new Map();
      const withHits = [];
      let total = 0;
      for (const block of blocks()) {
        if (block.lead !== null)
          continue;
        const count = countOf(block);
        if (count > 0) {
          hits.set(block, count);
          firstHits.set(block, total);
          withHits.push(block);
        }
        total += count;
      }
      return { total: total, withHits: withHits, hits: hits, firstHits: firstHits };
    }

    // A long block (its text counted, its parts in view marked: tens of
    // milliseconds) is marked in a slice of its own.
    const longBlock = 64 * 1024;

    // Marks the hits of the blocks shown still unmarked, until `deadline`:
    // true once none is left, false when the time is spent.
    function markUntil(deadline) {
      let first = true;
      for (const block of unmarked) {
        if (performance.now() >= deadline || (!first && block.html.length >= longBlock))
          return false;
        unmarked.delete(block);
        markBlock(block);
        first = false;
      }
      for (const [block, waiting] of waitingParts) {
        do {
          if (performance.now() >= deadline)
            return false;
        } while (markNextPart(waiting));
        waitingParts.delete(block);
      }
      return true;
    }

    // Marks the hits of a shown block, numbered from its first, in the nodes
    // whose text holds a hit, or may: a long unit holds thousands, most of
    // them without one. Its code is marked as it stands, highlighted or not
    // yet, as the count found it (see recount): marked again once
    // highlighted (see markAgain). A block whose hits were all counted away
    // (see recount) before it was marked has none to mark.
    function markBlock(block) {
      waitingParts.delete(block);
      const first = searching.firstHits.get(block);
      if (first === undefined)
        return;
      const nodes = shownNodesOf(block).filter(mayHoldHits);
      if (!Marker || nodes.length === 0)
        return;
      unmarkIn(nodes);
      const parts = partsIn(nodes);
      if (parts.length === 0) {
        markTexts(textsOf(nodes));
        numberHits(first, nodes);
      } else {
        markAroundParts(block, first, nodes, parts);
      }
      if (wantedHit !== null && wantedHit >= first && wantedHit < first + searching.hits.get(block)) {
        const index = wantedHit;
        wantedHit = null;
        showHit(index, null);
      }
    }

    // The parts of the long code blocks among `nodes` (see
    // page/highlighting.js), in their order.
    function partsIn(nodes) {
      const parts = [];
      for (const node of nodes) {
        if (node.nodeType === Node.ELEMENT_NODE)
          parts.push(...node.getElementsByClassName('code-part'));
      }
      return parts;
    }

    // The long code shown whose parts' hits are still to be marked, by
    // block: {stretches (see markAroundParts), counted (the stretches before
    // it have their count), number (the first hit of that one), order (the
    // stretches to mark, by their index, the nearest to the hit stepped to,
    // or to the view, first)}. Marking the hits of a block of megabytes at
    // once held the page for half a second: a part is marked once a step
    // goes to one of its hits, the others in the slices after, each counted
    // as it comes (the hits of the parts before are counted first, to number
    // its own).
    const waitingParts = new Map();
    // The hit a step goes to, while its block is shown and marked.
    let aiming = null;

    // Counts the hits of a block's stretches up to stretch `last`.
    function countUpTo(waiting, last) {
      for (; waiting.counted <= last; ++waiting.counted) {
        const stretch = waiting.stretches[waiting.counted];
        stretch.first = waiting.number;
        stretch.count = countHits(stretch.texts.map(function (text) { return text.data; }), searching.expressions);
        waiting.number += stretch.count;
      }
    }

    // The index of the stretch that holds hit `hit`, counted up to it, or -1.
    function stretchWith(waiting, hit) {
      for (let index = 0; index < waiting.stretches.length; ++index) {
        countUpTo(waiting, index);
        if (hit < waiting.number)
          return index;
      }
      return -1;
    }

    // Marks a block's hits outside its long code's `parts`, and in the part
    // that holds the hit stepped to, or else in the parts in view; the
    // others wait.
    function markAroundParts(block, first, nodes, parts) {
      const isPart = new Set(parts);
      const partOf = function (text) {
        for (let node = text.parentNode; node !== null && !nodes.includes(node); node = node.parentNode) {
          if (isPart.has(node))
            return node;
        }
        return null;
      };
      // Stretches of texts in order, outside the parts or in one of them:
      // {part (or null), texts, first, count}.
      const stretches = [];
      for (const text of textsOf(nodes)) {
        const part = partOf(text);
        const last = stretches[stretches.length - 1];
        if (last !== undefined && last.part === part)
          last.texts.push(text);
        else
          stretches.push({ part: part, texts: [text], first: 0, count: 0 });
      }
      const waiting = { stretches: stretches, counted: 0, number: first, order: [] };
      // The stretch stepped to, counted up to it.
      const aim = aiming ?? wantedHit;
      const aimed = aim === null ? -1 : stretchWith(waiting, aim);
      let target = aimed >= 0 && stretches[aimed].part !== null ? aimed : -1;
      // Else the parts in view (a long code block is laid out as high as its
      // lines: where each part stands is known without its text).
      const now = new Set();
      if (target >= 0) {
        now.add(target);
      } else if (nodes.some(function (node) { return node.isConnected; })) {
        const height = window.innerHeight;
        stretches.forEach(function (stretch, index) {
          if (stretch.part === null)
            return;
          const box = stretch.part.getBoundingClientRect();
          if (box.bottom >= -height && box.top <= 2 * height)
            now.add(index);
        });
      }
      if (target < 0)
        target = now.size ? Math.min(...now) : 0;
      // The hits outside the parts are numbered now (in a code block alone,
      // there are none after its parts, and the parts after the one stepped
      // to are counted later).
      const outside = [];
      stretches.forEach(function (stretch, index) {
        if (stretch.part === null && stretch.texts.some(function (text) { return holdsHit(text.data); }))
          outside.push(index);
      });
      countUpTo(waiting, Math.max(-1, ...now, ...outside));
      markOutside(nodes, outside.map(function (index) { return stretches[index]; }));
      for (const index of now)
        markPart(stretches[index]);
      for (let index = 0; index < stretches.length; ++index) {
        if (stretches[index].part !== null && !now.has(index) && (index >= waiting.counted || stretches[index].count > 0))
          waiting.order.push(index);
      }
      waiting.order.sort(function (one, other) { return Math.abs(one - target) - Math.abs(other - target); });
      if (waiting.order.length)
        waitingParts.set(block, waiting);
    }

    // Marks and numbers the hits of `stretches` (outside the parts of long
    // code, counted) among `nodes`, whose parts hold no marks yet.
    function markOutside(nodes, stretches) {
      markTexts(stretches.flatMap(function (stretch) { return stretch.texts; }));
      let at = 0;
      let used = 0;
      for (const node of nodes) {
        if (node.nodeType !== Node.ELEMENT_NODE)
          continue;
        const marks = node.classList.contains('search-match') ? [node] : [];
        marks.push(...node.getElementsByClassName('search-match'));
        for (const mark of marks) {
          while (at < stretches.length && used === stretches[at].count) {
            ++at;
            used = 0;
          }
          if (at < stretches.length)
            mark.className = 'search-match search-match-' + (stretches[at].first + used++);
        }
      }
    }

    function markPart(stretch) {
      if (stretch.count > 0 && stretch.part.isConnected) {
        markTexts(textsOf([stretch.part]));
        numberHits(stretch.first, [stretch.part]);
      }
    }

    // Marks the next waiting part of `waiting`, counted first; false when
    // none is left.
    function markNextPart(waiting) {
      if (waiting.order.length === 0)
        return false;
      const index = waiting.order.shift();
      countUpTo(waiting, index);
      markPart(waiting.stretches[index]);
      return true;
    }

    // Marks now the waiting part that holds hit `index` of `block`.
    function markPartWith(block, index) {
      const waiting = waitingParts.get(block);
      if (waiting === undefined)
        return;
      const { stretches, order } = waiting;
      const found = stretchWith(waiting, index);
      const place = order.indexOf(found);
      if (place < 0)
        return;
      order.splice(place, 1);
      markPart(stretches[found]);
      if (order.length === 0)
        waitingParts.delete(block);
    }

    // The elements whose text mark.js leaves alone, by their local name.
    const unsearched = new Set(['script', 'style', 'title', 'head', 'html']);

    // The text nodes of `nodes` and inside them that mark.js searches, in
    // their order.
    function textsOf(nodes) {
      const texts = [];
      for (const node of nodes) {
        if (node.nodeType === Node.TEXT_NODE) {
          if (!unsearched.has(node.parentNode?.localName))
            texts.push(node);
        } else if (node.nodeType === Node.ELEMENT_NODE) {
          const walker = node.ownerDocument.createTreeWalker(node, NodeFilter.SHOW_TEXT);
          for (let text = walker.nextNode(); text !== null; text = walker.nextNode()) {
            if (!unsearched.has(text.parentNode.localName))
              texts.push(text);
          }
        }
      }
      return texts;
    }

    // Marks the search's hits in the text nodes `texts`, as mark.js marks
    // them (see countHits): each expression in turn, in each text from where
    // the last hit ended, the texts of the hits marked before included, each
    // hit an element of mark.js's. mark.js splits a text node once for each
    // of its hits, and looks for the next hit from the start of the rest: in
    // a code block of megabytes, with thousands of hits in one text, that
    // took minutes. Here each text is split once, into all its hits.
    function markTexts(texts) {
      const expressions = searching.expressions;
      const name = searching.options.element || 'mark';
      const className = searching.options.className || '';
      let list = texts;
      expressions.forEach(function (expression, index) {
        const next = index < expressions.length - 1 ? [] : null;
        for (const node of list) {
          const data = node.data;
          const ends = [];
          let at = 0;
          for (let rest = data; ;) {
            expression.lastIndex = 0;
            const match = expression.exec(rest);
            if (match === null || match[2] === '')
              break;
            const start = match.index + match[1].length;
            const end = start + match[2].length;
            ends.push(at + start, at + end);
            rest = rest.slice(end);
            at += end;
          }
          if (next !== null)
            next.push(node);
          if (ends.length === 0)
            continue;
          const made = node.ownerDocument;
          const fragment = made.createDocumentFragment();
          for (let hit = 0; hit < ends.length; hit += 2) {
            const mark = made.createElement(name);
            mark.setAttribute('data-markjs', 'true');
            if (className)
              mark.setAttribute('class', className);
            mark.textContent = data.slice(ends[hit], ends[hit + 1]);
            const after = made.createTextNode(data.slice(ends[hit + 1], hit + 2 < ends.length ? ends[hit + 2] : data.length));
            fragment.append(mark, after);
            if (next !== null)
              next.push(mark.firstChild, after);
          }
          node.data = data.slice(0, ends[0]);
          node.after(fragment);
        }
        list = next;
      });
      marked = true;
    }

    function shownNodesOf(block) {
      return nodesOf(block).filter(function (node) { return node.parentNode === content; });
    }

    // Whether an expression of the search finds something in one of the
    // texts of the node that mark.js searches (it marks in one text node at a
    // time). Each text is read apart: reading the text of a code block of
    // megabytes as one string took 50-100 ms.
    function mayHoldHits(node) {
      return textsOf([node]).some(function (text) { return holdsHit(text.data); });
    }

    function holdsHit(text) {
      return searching.expressions.some(function (expression) {
        expression.lastIndex = 0;
        return expression.test(text);
      });
    }

    // Numbers the hits marked in `nodes`, in their order, from `number`. (A
    // live list of the hits, walked while their classes change, is read
    // anew from the start at each step: a block of thousands of hits took
    // seconds.)
    function numberHits(number, nodes) {
      for (const node of nodes) {
        if (node.nodeType !== Node.ELEMENT_NODE)
          continue;
        if (node.classList.contains('search-match'))
          node.className = 'search-match search-match-' + number++;
        for (const hit of Array.from(node.getElementsByClassName('search-match')))
          hit.className = 'search-match search-match-' + number++;
      }
    }

    // Marks the hits of a shown block's code again once it was highlighted:
    // its text was replaced, its hits with it. The code alone is marked (a
    // long unit marked whole again for each of its code blocks holds the page
    // far longer than a slice). Its hits may have come out otherwise in the
    // highlighted text (a hit across two of its words is none), so the
    // block's are numbered anew, once the code highlighted together is
    // marked (`toNumber`), as the copies count them again (see recount).
    let toNumber = new Set();

    function markAgain(code) {
      if (searching === null)
        return;
      const block = codeOwners.get(code);
      if (block === undefined || !searching.hits.has(block) || waits(block) || unmarked.has(block)
          || !code.isConnected)
        return;
      // Long code is marked again as a block shown is, its parts in view
      // first.
      if (code.getElementsByClassName('code-part').length) {
        toNumber.delete(block);
        markBlock(block);
        return;
      }
      markTexts(textsOf([code]));
      if (toNumber.size === 0)
        queueMicrotask(numberAgain);
      toNumber.add(block);
    }

    function numberAgain() {
      const list = toNumber;
      toNumber = new Set();
      if (searching === null)
        return;
      for (const block of list) {
        const first = searching.firstHits.get(block);
        if (first !== undefined && !waits(block))
          numberAgainIn(block, first);
      }
    }

    // Numbers the hits of a shown block anew from its first; one with long
    // code is marked anew (its parts wait to be marked, numbered by their
    // counts).
    function numberAgainIn(block, first) {
      const nodes = shownNodesOf(block);
      if (partsIn(nodes).length)
        markBlock(block);
      else
        numberHits(first, nodes);
    }

    // The block each code block shown belongs to, and the hit to show once
    // its block is marked.
    const codeOwners = new WeakMap();
    let wantedHit = null;

    // A copy's texts changed once its code was highlighted: a hit that stood
    // across what are now two texts is none, as it is none in a page that
    // shows the code highlighted. The copies are counted again together, a
    // little later; should the count change, the hits after them are numbered
    // anew and the host told (the search goes on where it is).
    let recounting = new Set();

    function recount(copy) {
      if (searching === null || !searching.counted.has(copy))
        return;
      if (recounting.size === 0)
        setTimeout(countAgain, 50);
      recounting.add(copy);
    }

    function countAgain() {
      const list = recounting;
      recounting = new Set();
      if (searching === null)
        return;
      let changed = false;
      for (const copy of list) {
        const hits = countHits(copy.pieces, searching.expressions);
        if (searching.counted.has(copy) && searching.counted.get(copy) !== hits) {
          searching.counted.set(copy, hits);
          changed = true;
        }
      }
      if (!changed)
        return;
      const before = searching.hits;
      const counted = searching.counted;
      Object.assign(searching, numbered(function (block) {
        const count = before.get(block) ?? 0;
        const copy = copyOf(block);
        return copy !== null && list.has(copy) ? counted.get(copy) ?? count : count;
      }));
      for (const block of searching.withHits) {
        if (!waits(block) && !unmarked.has(block))
          numberAgainIn(block, searching.firstHits.get(block));
      }
      send('searchResults', searching.total, true);
    }

    // Scrolls hit number `index` into view, its block shown first.
    function showHit(index, found) {
      if (!found && searching !== null) {
        const list = searching.withHits;
        const firstHits = searching.firstHits;
        let low = 0;
        let high = list.length - 1;
        while (low < high) {
          const middle = (low + high + 1) >> 1;
          if (firstHits.get(list[middle]) <= index)
            low = middle;
          else
            high = middle - 1;
        }
        const block = list[low];
        aiming = index;
        if (block !== undefined && waits(block))
          showWaiting(block);
        else if (block !== undefined && unmarked.delete(block))
          markBlock(block);
        else if (block !== undefined)
          markPartWith(block, index);
        aiming = null;
      }
      const hit = found ?? document.getElementsByClassName('search-match-' + index)[0];
      wantedHit = hit || searching === null ? null : index;
      // In the middle of the view: the blocks around it may still take their
      // own height as they come into view, which moved a hit scrolled to the
      // top just above it.
      if (hit)
        bringIntoView(hit, { behavior: 'smooth', block: 'center' });
    }

    let markInstance = null;

    // Whether the page shows a search's hits: looking for them in a long
    // document takes a second, which each edit would pay for.
    let marked = false;

    function marker() {
      if (!markInstance && Marker)
        markInstance = new Marker(content);
      return markInstance;
    }

    // The marks go, their texts joined again with those beside them, as
    // mark.js's unmark leaves them; each parent once (mark.js joins a
    // parent's texts again for each of its marks: a code block of thousands
    // of hits took minutes).
    function unmark() {
      if (!marked)
        return;
      marked = false;
      unmarkIn([content]);
    }

    // The marks in and among `nodes` go.
    function unmarkIn(nodes) {
      const parents = new Set();
      for (const node of nodes) {
        if (node.nodeType !== Node.ELEMENT_NODE)
          continue;
        const marks = Array.from(node.querySelectorAll('[data-markjs]'));
        if (node.hasAttribute('data-markjs'))
          marks.unshift(node);
        for (const mark of marks) {
          const parent = mark.parentNode;
          if (parent === null)
            continue;
          mark.replaceWith(...mark.childNodes);
          parents.add(parent);
        }
      }
      for (const parent of parents) {
        if (parent.isConnected)
          parent.normalize();
      }
    }

    // The hits of a search go, and the search with them.
    function drop() {
      unmark();
      searching = null;
      unmarked = new Set();
      waitingParts.clear();
      wantedHit = null;
    }

    // Marks the hits of a block just shown, once a search has them.
    function markShown(block) {
      if (searching !== null && searching.hits.has(block)) {
        unmarked.delete(block);
        markBlock(block);
      }
    }

    // The search in the find field, until it is cleared.
    let shown = null;

    // The marks of an earlier search go at once: the page never shows the
    // hits of a text the reader no longer looks for.
    function search(options) {
      shown = options;
      start(options, true);
    }

    // Runs a search once the copies are made, and shows its first hit
    // (`toFirst`); a newer search or a clear ends it first.
    function start(options, toFirst) {
      const number = ++searchNumber;
      drop();
      setTimeout(function () {
        if (number === searchNumber) {
          whenPrepared(function () {
            if (number === searchNumber)
              runSearch(options, toFirst);
          });
        }
      }, 100);
    }

    function clear() {
      shown = null;
      ++searchNumber;
      drop();
    }

    // The page's text changed (an edit, or the document shown anew in one
    // piece): the hits go, and the search in the find field is made again,
    // its count and marks those of the new text; the reader stays where they
    // are.
    function textChanged() {
      if (shown === null)
        drop();
      else
        start(shown, false);
    }

    const task = { name: 'hits of the blocks shown', step(turn) { return markUntil(turn.deadline); },
                   idle() { return unmarked.size === 0 && waitingParts.size === 0; } };

    return Object.freeze({
      useMarker: useMarker,
      own(code, block) { codeOwners.set(code, block); },
      search: search, clear: clear, textChanged: textChanged, markShown: markShown, markAgain: markAgain,
      recount: recount, showHit: showHit, task: task
    });
  }
});
