// The heading tree of the preview page, and the ids of the page: the
// headings of each block and the other elements its HTML gives an id, learnt
// before the block is shown (read in the probe document, or from the block
// cleaned); each id numbered so that it names one element, the same in the
// page, the tree and the export; and the tree sent to the host whenever a
// heading comes, goes or changes.
//
// A block's slots of the heading tree are this module's, written here alone:
// `headings` (the entries of its named elements, null until they are known,
// a unit's held by its first block), `checked` (it came in the place of
// blocks whose entries were known: see headingsMayChange) and `givenIds` (the
// ids the tree gave them). The blocks module tells it of blocks that come,
// join into a unit (joined) and wait (learnLater), the height map of blocks
// shown (shown); the export reads the ids given through givenIdsOf(block).
'use strict';

const PreviewHeadings = Object.freeze({
  // The heading tree of the page's `content`, whose blocks (`blocks()`) are
  // shown one by one unless the whole document is shown in one piece
  // (`whole()`) or could not be rendered (`failed()`). Headings are read in
  // `probeDocument` between marks made by `markAt(index)` and found by
  // `marksIn(body)`, those the renderer made by their attribute `headingMark`
  // in its HTML alone, and a unit that must be cleaned to read them is
  // cleaned by `cleaned(list)` (should it fail, `showWhole()`); a batch holds
  // `batchLength` of HTML at most, as `totalLength(list)` counts it.
  // Attributes are read with the page's own `getAttribute`, ids kept only
  // when `safeId` matches, an id of the document's own taken as it stands
  // only when the sanitiser keeps it (`keepsId(id)`), elements counted plain
  // only in `htmlSpace`; `send(name, ...parameters)` reaches the host. The
  // height map (page/heightmap.js) tells a block's nodes (`nodesOf(block)`),
  // whether it waits (`waits(block)`) or is gone (`gone(block)`), shows the
  // run it waits in (`showWaiting(block)`) and keeps what was cleaned ahead
  // (`keepCleaned(list, made)`). `none` is the page's shared empty list.
  // Returns what the page asks of it (see the object at the end), with the
  // scheduler's task that learns the headings of blocks still waiting.
  make({ content, probeDocument, markAt, marksIn, cleaned, showWhole, totalLength, batchLength,
         send, getAttribute, headingMark, safeId, keepsId, htmlSpace, blocks, whole, failed, nodesOf, waits, gone,
         showWaiting, keepCleaned, none }) {
    // An element named in the page: a heading ({level, id, text}, its id its
    // own or, without one, the slug of its text), or another element with an
    // id of the document's own (level 0, no text).
    function headingEntry(heading) {
      if (!isHeading(heading))
        return { level: 0, id: heading.id, text: '' };
      // Its text without its anchor's. The renderer's anchor holds an icon and
      // no text: only an anchor with text is taken out, of a copy.
      const anchor = heading.querySelector('.header-anchor');
      let text = heading.textContent;
      if (anchor !== null && anchor.textContent !== '') {
        const copy = heading.cloneNode(true);
        copy.querySelector('.header-anchor').remove();
        text = copy.textContent;
      }
      // A heading the renderer made and that is not finished yet carries its
      // id as data.
      const data = getAttribute.call(heading, MarvolinProtocol.headingId);
      const id = data === null ? heading.id : safeId.test(data) ? data : '';
      text = text.trim();
      return { level: Number(heading.nodeName.charAt(1)), id: id || MarvolinProtocol.slugOf(text), text: text };
    }

    // The entry of a heading the renderer made of Markdown alone (a block
    // without raw HTML, which stands alone and reads the same wherever it
    // stands), read from its HTML without the parser: the level and id from its
    // tag, the text with the tags taken out. Null, and the parser reads it,
    // when the HTML is not the renderer's heading as expected, or its text holds
    // what the parser reads otherwise (a character reference, a carriage
    // return, a NUL) or a tag of another form. (Parsed, the 18,000 headings of
    // a long document took the page a tenth of a second.)
    const rendererHeading = MarvolinProtocol.headingPattern(headingMark);
    const inlineTag = /<\/?[a-z][a-z0-9]*(?:\s+[a-z][a-z-]*(?:="[^"<>]*")?)*\s*\/?>/g;
    function madeHeading(html) {
      const match = rendererHeading.exec(html);
      if (match === null)
        return null;
      const text = match[3].replace(inlineTag, '');
      if (/[&<>\0\r]/.test(text))
        return null;
      return [{ level: Number(match[1]), id: safeId.test(match[2]) ? match[2] : '', text: text.trim() }];
    }

    // The entries of a block's named elements as far as they are known when
    // it comes (see pageBlock in page/blocks.js): none when it names none,
    // those of a heading the renderer made, or null, to be learnt.
    function knownAtFirst(html, rawHtml, named, kind) {
      return !named ? none : kind === 'heading' && !rawHtml ? madeHeading(html) : null;
    }

    // `lead` and its members were joined into one unit: the unit's entries
    // are its first block's, those read (`entries`), or, unless it names
    // nothing, to be learnt.
    function joined(lead, entries) {
      lead.headings = entries
        ?? (lead.named || lead.members.some(function (block) { return block.named; }) ? null : none);
      for (const member of lead.members)
        member.headings = none;
    }

    function isHeading(element) {
      return element.namespaceURI === htmlSpace && /^H[1-6]$/.test(element.nodeName);
    }

    function headingsIn(nodes) {
      return namedIn(nodes).map(headingEntry);
    }

    // The elements of `nodes`, and within them, that the page names, in their
    // order: every heading, and every other element with an id but a
    // heading's anchor, which shares its heading's.
    function namedIn(nodes) {
      const found = [];
      for (const node of nodes)
        addNamed(node, found);
      return found;
    }

    // The named elements in the nodes from `first` up to `end` (excluded, or
    // to the last), in their order.
    function namedBetween(first, end) {
      const found = [];
      for (let node = first; node !== null && node !== end; node = node.nextSibling)
        addNamed(node, found);
      return found;
    }

    // The entries of the named elements from `first` up to `end` in the probe
    // document's `body`, or null when one of them might read otherwise once
    // cleaned.
    function entriesBetween(first, end, body) {
      const found = namedBetween(first, end);
      return found.every(function (element) { return readsAsCleaned(element, body); })
        ? found.map(headingEntry) : null;
    }

    // (An element that carries a heading's id as data takes it once cleaned.)
    const namedSelector = 'h1, h2, h3, h4, h5, h6, [id], [' + MarvolinProtocol.headingId + ']';

    function addNamed(node, found) {
      if (node.nodeType !== Node.ELEMENT_NODE)
        return;
      if (node.matches(namedSelector))
        found.push(node);
      for (const element of node.querySelectorAll(namedSelector)) {
        if (!(element.classList.contains('header-anchor') && element.id === element.parentElement?.id))
          found.push(element);
      }
    }

    // Elements the sanitiser keeps as they are, with all their text, when
    // they stand in HTML among others of them: a named element found in the
    // probe document among only these, its id one the sanitiser keeps (see
    // `keepsId`), is named alike once it is cleaned, and a heading among and
    // around only these, without comments, reads alike too.
    const plainElements = new Set(['A', 'ABBR', 'ADDRESS', 'ARTICLE', 'ASIDE', 'B', 'BDI', 'BDO', 'BIG', 'BLOCKQUOTE',
      'BR', 'CAPTION', 'CENTER', 'CITE', 'CODE', 'DATA', 'DD', 'DEL', 'DETAILS', 'DFN', 'DIV', 'DL', 'DT', 'EM',
      'FIGCAPTION', 'FIGURE', 'FONT', 'FOOTER', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'HEADER', 'HGROUP', 'HR', 'I', 'IMG',
      'INS', 'KBD', 'LI', 'MAIN', 'MARK', 'NAV', 'OL', 'P', 'PRE', 'Q', 'S', 'SAMP', 'SECTION', 'SMALL', 'SPAN',
      'STRIKE', 'STRONG', 'SUB', 'SUMMARY', 'SUP', 'TABLE', 'TBODY', 'TD', 'TFOOT', 'TH', 'THEAD', 'TIME', 'TR', 'TT',
      'U', 'UL', 'VAR', 'WBR']);

    function isPlain(element) {
      return element.namespaceURI === htmlSpace && plainElements.has(element.nodeName)
        && !(getAttribute.call(element, 'class') ?? '').includes('>');
    }

    function readsAsCleaned(heading, root) {
      const data = getAttribute.call(heading, MarvolinProtocol.headingId);
      if (data === null ? heading.hasAttribute('id') && !keepsId(getAttribute.call(heading, 'id'))
            : !safeId.test(data) || !isHeading(heading))
        return false;
      if (!isPlain(heading))
        return false;
      for (let parent = heading.parentElement; parent !== null && parent !== root; parent = parent.parentElement) {
        if (!isPlain(parent))
          return false;
      }
      if (!isHeading(heading))
        return true;
      // Inside it, text and plain elements alone, walked node by node (a
      // heading holds a few: serialising each of a long document's thousands
      // and listing its elements took the page a tenth of a second).
      for (let node = heading.firstChild; node !== null;) {
        const type = node.nodeType;
        if (type === Node.COMMENT_NODE || (type === Node.ELEMENT_NODE && !isPlain(node)))
          return false;
        if (node.firstChild !== null) {
          node = node.firstChild;
          continue;
        }
        while (node !== heading && node.nextSibling === null)
          node = node.parentNode;
        node = node === heading ? null : node.nextSibling;
      }
      return true;
    }

    // The headings of waiting blocks, learnt before the blocks are shown: read
    // in the probe document, many blocks at a time, each joined unit whole.
    // A unit whose headings might read otherwise once cleaned is cleaned, and
    // keeps what cleaning made for when it is shown.
    // Blocks are taken from the front by an index: shifting a queue of tens of
    // thousands moves all the others each time.
    let headingQueue = [];
    let headingNext = 0;

    function learnHeadings(deadline) {
      if (whole())
        headingQueue = [];
      while (headingNext < headingQueue.length) {
        // A unit shown in this slice may have spent it.
        if (performance.now() >= deadline)
          return false;
        const batch = [];
        let length = 0;
        // A unit cut short leaves an element open: nothing is read after it.
        while (headingNext < headingQueue.length && length < batchLength && !batch[batch.length - 1]?.cut) {
          const block = headingQueue[headingNext++];
          if (block.headings !== null || gone(block) || block.lead)
            continue;
          batch.push(block);
          length += block.html.length + totalLength(block.members);
        }
        if (batch.length) {
          if (batch.some(function (block) { return !block.checked; }))
            headingsChanged();
          if (!readHeadings(batch))
            return true;
        }
      }
      headingQueue = [];
      headingNext = 0;
      return true;
    }

    // Reads the headings of `batch` (blocks, each a unit's first or a block
    // alone) in the probe document; false when a unit that had to be cleaned
    // could not be cleaned alone (the whole document is then shown in one
    // piece).
    function readHeadings(batch) {
      const body = probeDocument.body;
      body.innerHTML = batch.map(function (block, index) {
        return markAt(index) + block.html + block.members.map(function (member) { return member.html; }).join('');
      }).join('') + markAt(batch.length);
      const marks = marksIn(body);
      const unread = [];
      batch.forEach(function (block, index) {
        const start = marks.get(index);
        const end = marks.get(index + 1);
        if (start === undefined || (end === undefined && index < batch.length - 1 && !block.cut)) {
          unread.push(block);
          return;
        }
        const entries = entriesBetween(start.nextSibling, end, body);
        if (entries !== null)
          block.headings = entries;
        else
          unread.push(block);
      });
      body.replaceChildren();
      for (const block of unread) {
        const unit = [block].concat(block.members);
        const made = cleaned(unit);
        if (!made) {
          showWhole();
          return false;
        }
        keepCleaned(unit, made);
        block.headings = headingsIn(made[0].nodes);
      }
      return true;
    }

    // The document's named elements, in their order, each with the id it
    // carries (see numberIds).
    function headingEntries() {
      if (failed())
        return [];
      if (whole() || blocks().length === 0) {
        const elements = namedIn(content.childNodes);
        const entries = numberIds(elements.map(headingEntry));
        elements.forEach(function (element, index) { setId(element, entries[index].id); });
        return entries;
      }
      const entries = [];
      for (const block of blocks()) {
        if (block.headings !== null && block.headings.length)
          entries.push(...block.headings);
      }
      return numberIds(entries);
    }

    // Every id an element carries is its own, in the page, the heading tree
    // and the export alike: each named element, in the document's order, has
    // the id it wants (a heading its own or its slug, another element the
    // document's), or once an element before it has that, the id and the
    // first number that makes it one none before it has ("intro", "intro-1",
    // "intro-2"). An outline entry, an anchor link and a search hit then land
    // on the element they name.
    function numberIds(entries) {
      const taken = new Taken();
      return entries.map(function (entry) {
        const id = entry.id === '' ? '' : taken.free(entry.id);
        return id === entry.id ? entry : { level: entry.level, id: id, text: entry.text };
      });
    }

    // The ids given so far. free() gives an id its own: itself, or once it is
    // taken, with the first number after it that is not ("intro-1"). The
    // numbers taken of each id are not tried again (a text a long document
    // repeats thousands of times would try them all for each repeat): every
    // number up to the last one given is taken.
    class Taken {
      constructor() {
        this.ids = new Set();
        this.last = new Map();
      }
      free(id) {
        let made = id;
        if (this.ids.has(id)) {
          let number = this.last.get(id) ?? 0;
          do
            made = id + '-' + ++number;
          while (this.ids.has(made));
          this.last.set(id, number);
        }
        this.ids.add(made);
        return made;
      }
    }

    // The numbered ids go to the blocks that hold the named elements
    // (`givenIds`), and to the elements of those shown.
    function giveBlocksIds(entries) {
      if (whole() || failed())
        return;
      let at = 0;
      for (const block of blocks()) {
        if (block.headings === null || block.headings.length === 0)
          continue;
        const count = block.headings.length;
        let same = block.givenIds !== undefined && block.givenIds.length === count;
        for (let index = 0; same && index < count; ++index)
          same = block.givenIds[index] === entries[at + index].id;
        if (!same) {
          block.givenIds = entries.slice(at, at + count).map(function (entry) { return entry.id; });
          showIds(block);
        }
        at += count;
      }
    }

    // The elements of a block shown take the ids given to them.
    function showIds(block) {
      if (block.givenIds === undefined || waits(block) || nodesOf(block).length === 0)
        return;
      const elements = namedIn(nodesOf(block));
      if (elements.length === block.givenIds.length)
        elements.forEach(function (element, index) { setId(element, block.givenIds[index]); });
    }

    // An element's id, and its anchor's, which shares a heading's.
    function setId(heading, id) {
      const before = heading.id;
      if (before === id || !id)
        return;
      heading.id = id;
      const anchor = heading.querySelector(':scope > .header-anchor');
      if (anchor !== null && anchor.id === before) {
        anchor.id = id;
        anchor.setAttribute('href', '#' + id);
      }
    }

    function treeOf(entries) {
      const roots = [];
      const open = [];
      for (const entry of entries) {
        if (entry.level === 0)
          continue;
        const node = { level: entry.level, id: entry.id, text: entry.text, children: [] };
        while (open.length && open[open.length - 1].level >= node.level)
          open.pop();
        if (open.length)
          open[open.length - 1].children.push(node);
        else
          roots.push(node);
        open.push(node);
      }
      return roots;
    }

    // The headings as last reported, kept while none comes or goes: most edits
    // change none, and a long document's take a while to gather.
    let reportedHeadings = null;

    function headingsChanged() {
      reportedHeadings = null;
      headingChecks = [];
    }

    // Blocks that came in the place of others whose headings were known: the
    // tree changes only when theirs, once known, differ (an edit that takes a
    // unit with headings in anew, say, most often keeps them). Then they take
    // the numbered ids of the blocks they replaced (`ids`, null when one of
    // those had none yet), as the tree the ids were numbered in stays.
    let headingChecks = [];

    // Whether some block may lack the ids numbered in `reportedHeadings`: they
    // are given anew, block by block over the whole document, which on a long
    // one costs more than the rest of a small edit; so only after a change
    // whose ids the checks above could not carry over.
    let idsStale = true;

    // `list` took the place of `removed`: blocks without headings that gave way
    // to others without change nothing.
    function headingsMayChange(removed, list) {
      if (!list.some(function (block) { return block.named; })
          && !removed.some(function (block) { return block.headings === null || block.headings.length > 0; }))
        return;
      if (reportedHeadings === null || removed.some(function (block) { return block.headings === null; })) {
        headingsChanged();
        return;
      }
      for (const block of list)
        block.checked = true;
      headingChecks.push({ before: removed.flatMap(function (block) { return block.headings; }), list: list,
                           ids: idsOf(removed) });
    }

    function idsOf(list) {
      const ids = [];
      for (const block of list) {
        if (block.headings.length === 0)
          continue;
        if (block.givenIds === undefined || block.givenIds.length !== block.headings.length)
          return null;
        ids.push(...block.givenIds);
      }
      return ids;
    }

    // The blocks of a check that passed take the ids of those they replaced;
    // false when there are none to take.
    function carryIds(check) {
      if (check.ids === null)
        return false;
      let at = 0;
      for (const block of check.list) {
        const count = block.headings.length;
        if (count === 0)
          continue;
        block.givenIds = check.ids.slice(at, at + count);
        at += count;
        showIds(block);
      }
      return true;
    }

    function sameEntries(a, b) {
      return a.length === b.length && a.every(function (entry, index) {
        return entry.level === b[index].level && entry.id === b[index].id && entry.text === b[index].text;
      });
    }

    function checkHeadings() {
      for (const check of headingChecks) {
        if (check.list.some(function (block) { return gone(block) || block.headings === null; })
            || !sameEntries(check.before, check.list.flatMap(function (block) { return block.headings; }))) {
          headingsChanged();
          return;
        }
      }
      for (const check of headingChecks) {
        if (!carryIds(check))
          idsStale = true;
      }
      headingChecks = [];
    }

    // Every block and element shown has the id numbered for it (see
    // numberIds) among the headings known.
    function giveIds() {
      checkHeadings();
      if (reportedHeadings === null || whole() || failed()) {
        reportedHeadings = headingEntries();
        idsStale = true;
      }
      if (idsStale) {
        giveBlocksIds(reportedHeadings);
        idsStale = false;
      }
    }

    // The same, every block's headings learnt first (for the export).
    function giveIdsNow() {
      learnHeadings(Infinity);
      giveIds();
    }

    // The headings whose tree the host was last sent: a long document's tree
    // runs to a megabyte, which takes a while to send and for the host to read.
    let sentHeadings = null;

    // The heading tree, and whether it is the whole document's (or the
    // tree of a first screen, with the rest to follow). A tree the host already
    // has goes as an empty text: "the same as before".
    function report(complete) {
      giveIds();
      const same = sentHeadings === reportedHeadings
        || (sentHeadings !== null && sameEntries(sentHeadings, reportedHeadings));
      sentHeadings = reportedHeadings;
      send('headings', same ? '' : treeOf(reportedHeadings), complete);
    }

    // The element with the id `id`, its block shown first when it waits. The
    // page knows the ids it gave; a block whose ids are not learnt yet is
    // looked into when its HTML names the id.
    function elementWithId(id) {
      if (!id)
        return null;
      if (!whole()) {
        for (const block of blocks()) {
          // A joined unit's blocks are named by its first.
          if (block.lead)
            continue;
          const ids = block.givenIds ?? block.headings?.map(function (entry) { return entry.id; });
          const named = ids?.includes(id)
            || ((block.rawHtml || block.headings === null)
                && [block].concat(block.members).some(function (member) { return member.html.includes(id); }));
          if (!named)
            continue;
          if (waits(block))
            showWaiting(block);
          const found = namedIn(nodesOf(block)).find(function (element) { return element.id === id; });
          if (found)
            return found;
        }
      }
      return document.getElementById(id);
    }

    // A block that waits, its headings to be learnt unless they are known.
    function learnLater(block) {
      if (block.headings === null)
        headingQueue.push(block);
    }

    // A block was just shown: its headings are read from its nodes unless
    // they were known, and its named elements take their ids.
    function shown(block) {
      if (block.headings === null) {
        block.headings = headingsIn(nodesOf(block));
        if (!block.checked)
          headingsChanged();
      }
      showIds(block);
    }

    // The headings of every block of `list` not known yet are to be learnt.
    function learnAll(list) {
      headingQueue = list.filter(function (block) { return block.headings === null; });
      headingNext = 0;
    }

    function forgetQueue() {
      headingQueue = [];
      headingNext = 0;
    }

    const task = { name: 'headings of blocks still waiting', step(turn) { return learnHeadings(turn.deadline); },
                   idle() { return true; } };

    // The ids the tree gave a block's named elements, in their order
    // (undefined until it gave them).
    function givenIdsOf(block) {
      return block.givenIds;
    }

    return Object.freeze({ knownAtFirst: knownAtFirst, joined: joined, entriesBetween: entriesBetween,
                           shown: shown, showIds: showIds, changed: headingsChanged, mayChange: headingsMayChange,
                           learn: learnHeadings, learnLater: learnLater, learnAll: learnAll, forgetQueue: forgetQueue,
                           report: report, giveIdsNow: giveIdsNow, givenIdsOf: givenIdsOf, namedIn: namedIn,
                           elementWithId: elementWithId, task: task });
  }
});
