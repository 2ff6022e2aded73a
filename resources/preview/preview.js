// The preview page: shows the Markdown the host sends it rendered in the
// content element, reports the heading tree, the section in view, search
// hits, the links the reader follows and the rendered HTML to the host, and
// answers the host's scripts through window.marvolinPreview.
//
// A worker renders (render-worker.js): it turns the text into the HTML of its
// top-level blocks and, for a changed text, sends only the blocks that
// changed. The page cleans a block's HTML with DOMPurify and lays it out only
// once it comes near the part of the page in view: until then, blocks wait in
// runs, each run standing in the content element as one empty element of
// about its height. A long document shows its first screen first; the rest
// follows in slices of a few milliseconds, so scrolling and the page's other
// work go on meanwhile. A rendering that fails, or that takes longer than its
// time limit, is stopped: the page then shows the text as it is, under one
// line saying it could not be rendered. What the page and the worker say to
// each other is in protocol.js.
//
// The words of the page's code, and the module (in page/) that owns each:
//   block    the HTML of one top-level token of the Markdown, as the worker
//            sends it, with what the page learns of it (blocks.js).
//   run      blocks in a row that wait outside the page until the part in
//            view comes near them, and are then shown together.
//   stand    a run's stand-in in the content element: an empty element of
//            about the run's height, where its blocks will stand.
//   height map
//            the runs and their stands, or the whole document shown in one
//            piece (heightmap.js).
//   unit     blocks cleaned and shown as one: a block whose raw HTML leaves
//            an element open takes the blocks after it in, as the element
//            does, until the HTML is back where it began.
//   lead, members
//            a unit's first block, and the blocks it takes in; each member
//            knows its lead (blocks.js).
//   reader   the browser's parser reading a unit's HTML block by block, to
//            learn where the unit ends (a document of its own, written to as
//            blocks join the unit; reader.js).
//   copy     a unit's HTML cleaned apart from the page, for the acts on the
//            whole document (copy all, export, print, search; copies.js).
//   slice    a few milliseconds of the page's work, after which it lets the
//            browser draw a frame and take the user's input; the work is a
//            list of tasks, each able to say it is idle (scheduler.js).
//   inbox    the worker's lists of messages, applied in slices
//            (transport.js).
//
// This file holds the page's constants, makes its modules, each with what it
// needs of the others, and answers the host's scripts. What the page knows of
// a block is kept by the module of each concern, which alone writes it: its
// unit by blocks.js, where it stands by heightmap.js, its headings and ids by
// headings.js, its copy by copies.js, a search's hits by search.js (see
// pageBlock in page/blocks.js). The others ask that module; this file reads
// no block's fields.
//
// Everything the document brings is data. The page keeps its own references
// to its elements and libraries, taken before the document is shown (or, for
// a library that comes later, checked to be the library), so that no element
// of the document (a heading whose id is "hljs" or "raw-markdown-payload",
// say) can stand in for them.
(function () {
  'use strict';

  const content = document.getElementById('content');
  const payload = document.getElementById('raw-markdown-payload');
  const backToTop = document.getElementById('backToTopButton');
  const workerAddress = new URL('render-worker.js', document.currentScript.src).href;
  const highlighterAddress = new URL('highlight-worker.js', document.currentScript.src).href;
  const purifier = typeof window.DOMPurify?.sanitize === 'function' ? window.DOMPurify : null;
  const hostCall = typeof window.executeInTavlo === 'function' ? window.executeInTavlo : null;
  const getAttribute = Element.prototype.getAttribute;
  const getAttributeNS = Element.prototype.getAttributeNS;

  // What a heading id may hold once it is made; anything else is never set.
  const safeId = /^[\p{L}\p{N}\p{M}_-]*$/u;
  // Attributes named at random, so that no document can bring one of its own:
  // one marks the end of each block while a batch is cleaned, the others the
  // code blocks the renderer made (the only ones highlighted) and its
  // headings (which get their anchor once cleaned).
  // Always of one length: the HTML of a block that carries them is as long in
  // every page, so that a long unit is cut at the same block in each.
  const random = Array.from(crypto.getRandomValues(new Uint32Array(2)), function (value) {
    return value.toString(16).padStart(8, '0');
  }).join('-');
  const blockEnd = 'data-block-end-' + random;
  const codeMark = 'data-code-' + random;
  const headingMark = 'data-heading-' + random;
  // How long one slice of work may hold the page; while it applies an edit,
  // or makes the copies an act on the whole document waits for, longer (a
  // frame is drawn after each slice, and an edit's many messages change
  // nothing in view, or little).
  const sliceMs = 12;
  const editSliceMs = 24;
  const wholeSliceMs = 48;
  // How much HTML one batch cleans at most.
  const batchLength = 64 * 1024;
  // How much HTML one run of waiting blocks holds at most: what the page
  // cleans and lays out at once when the run comes near the part in view.
  const runLength = 16 * 1024;
  // How near: a screen and a half above and below.
  const nearMargin = '150% 0px';
  // How much HTML a unit holds at most: an element left open longer than that
  // (a document that never closes its <div>, say) ends there for the page,
  // as cleaning more at once would hold the page too long.
  const unitLength = batchLength;
  // How much a block counts in a unit's length beyond its HTML.
  const blockLength = 32;
  // The empty list that blocks without nodes, members or headings share
  // (most of a long document's blocks, each with three lists of its own,
  // were that many objects more to make and collect). A block's lists are
  // replaced, never changed.
  const none = Object.freeze([]);

  function send(name, ...parameters) {
    if (hostCall)
      hostCall(name, ...parameters);
  }

  // A library of the page once it has loaded: the global of that name, but
  // only when it is the library and not an element of the document that
  // carries the name as its id.
  function library(name, method) {
    const value = window[name];
    if (!value || value instanceof Node || value instanceof HTMLCollection)
      return null;
    return typeof (method ? value[method] : value) === 'function' ? value : null;
  }

  // --- The page's modules --------------------------------------------------

  // Each module is made with what it needs of the others; one made before
  // another it needs reaches it through a function, called only once the
  // page runs.

  // The page's work, in slices (page/scheduler.js): the next may hold the
  // page longer while the copies an act waits for are made, or an edit is
  // applied; with nothing more due, the blocks the reader went far from may
  // wait again, and the copies are made meanwhile.
  const scheduler = PreviewScheduler.make({
    sliceLength: function () { return copying.awaited() ? wholeSliceMs : transport.editing() ? editSliceMs : sliceMs; },
    meanwhile: function () {
      whenStill(false);
      copying.prepareSoon();
    }
  });

  // Cleaning a block's HTML (page/cleaning.js).
  const cleaning = PreviewCleaning.make({ purifier: purifier, headingMark: headingMark, getAttribute: getAttribute,
                                          safeId: safeId });
  const { sanitize, finish, standsAlone, probeDocument, onlyComments } = cleaning;

  // Reading HTML before it is cleaned (page/reader.js).
  const reader = PreviewReader.make({
    probeDocument: probeDocument, standsAlone: standsAlone, onlyComments: onlyComments, sanitize: sanitize,
    finish: finish, blockEnd: blockEnd, codeMark: codeMark, unitLength: unitLength,
    headingsBetween: function (first, end, body) { return headingTree.entriesBetween(first, end, body); },
    none: none
  });
  const { markAt, marksIn, takeCode, cleaned } = reader;

  // What the content element shows until the first blocks come.
  const spinner = content.firstElementChild;

  // The Markdown shown, kept in the payload element (page/payload.js).
  const markdown = PreviewPayload.make({ payload: payload, pending: function () { return transport.pending(); } });

  // Where each block stands is the height map's (made after the modules
  // that ask it: see below).
  function nodesOf(block) {
    return heightMap.nodesOf(block);
  }
  function waits(block) {
    return heightMap.waits(block);
  }
  function gone(block) {
    return heightMap.gone(block);
  }
  function showWaiting(block) {
    return heightMap.showWaiting(block);
  }

  // The heading tree (page/headings.js).
  const headingTree = PreviewHeadings.make({
    content: content, probeDocument: probeDocument, markAt: markAt, marksIn: marksIn,
    cleaned: cleaned, showWhole: function () { heightMap.showWhole(); },
    totalLength: function (list) { return pageBlocks.totalLength(list); }, batchLength: batchLength, send: send,
    getAttribute: getAttribute, headingMark: headingMark, safeId: safeId, keepsId: cleaning.keepsId,
    htmlSpace: cleaning.htmlSpace, blocks: blocksNow, whole: function () { return heightMap.whole(); },
    failed: function () { return transport.failed(); }, nodesOf: nodesOf, waits: waits, gone: gone,
    showWaiting: showWaiting, keepCleaned: function (list, made) { heightMap.keepCleaned(list, made); }, none: none
  });

  // Searching, and the hits of a search marked (page/search.js).
  const finder = PreviewSearch.make({
    content: content, blocks: blocksNow, whole: function () { return heightMap.whole(); },
    failed: function () { return transport.failed(); }, nodesOf: nodesOf, waits: waits, showWaiting: showWaiting,
    bringIntoView: function (element, options) { place.bringIntoView(element, options); },
    copyOf: function (block) { return copying.copyOf(block); },
    whenPrepared: function (callback) { copying.whenPrepared(callback); }, schedule: scheduler.schedule,
    sliceMs: sliceMs, send: send
  });

  // Code blocks are highlighted by workers of their own, as many at once as
  // the machine has cores to spare (page/highlighter.js), the code shown
  // first (page/highlighting.js).
  const highlighter = PreviewHighlighter.make({
    start: function () { return new Worker(highlighterAddress); },
    most: Math.max(1, Math.min(4, (navigator.hardwareConcurrency || 2) - 1))
  });
  const highlighting = PreviewHighlighting.make({ highlighter: highlighter, markAgain: finder.markAgain,
                                                  schedule: scheduler.schedule });

  // The text of a node as the page reads it (page/text.js).
  const readText = PreviewText.make().read;

  // Whether the document has come whole from the worker.
  function rendered() {
    return transport.idle() && !transport.failed();
  }

  // Each block's copy, for the acts on the whole document (page/copies.js).
  const copying = PreviewCopies.make({
    blocks: blocksNow, whole: function () { return heightMap.whole(); },
    failed: function () { return transport.failed(); }, gone: gone,
    rendered: rendered, cleaned: cleaned, showWhole: function () { heightMap.showWhole(); }, highlighter: highlighter,
    keyOf: highlighting.keyOf, classesOf: highlighting.classesOf, codeTexts: highlighting.textsOf,
    highlighted: finder.recount,
    probeDocument: probeDocument, getAttribute: getAttribute, readText: readText, namedIn: headingTree.namedIn,
    none: none,
    schedule: scheduler.schedule, scheduled: scheduler.scheduled, sliceMs: sliceMs
  });

  // The runs of waiting blocks and their stands, or the whole document in
  // one piece (page/heightmap.js).
  const heightMap = PreviewHeightMap.make({
    content: content, blocks: blocksNow, runLength: runLength, nearMargin: nearMargin,
    cleaned: cleaned, takeCode: takeCode, finish: finish, sanitize: sanitize, headingTree: headingTree,
    finder: finder, highlighting: highlighting, pending: function () { return transport.pending(); },
    textComing: function () { return transport.textComing(); },
    reportSectionSoon: function () { place.reportSectionSoon(); }, readersPlace: readersPlace,
    dragMoving: function () { return place.dragMoving(); }, schedule: scheduler.schedule, none: none
  });

  // The blocks, as the worker's messages change them, and their units
  // (page/blocks.js).
  const pageBlocks = PreviewBlocks.make({
    content: content, spinner: spinner, unitLength: unitLength, blockLength: blockLength, batchLength: batchLength,
    reader: reader, heightMap: heightMap, headingTree: headingTree, copying: copying,
    finder: finder, none: none
  });
  // The blocks now (a list that a message may replace).
  function blocksNow() {
    return pageBlocks.list();
  }

  // The text to the worker and its blocks back (page/transport.js).
  const transport = PreviewTransport.make({
    content: content, address: workerAddress, purifier: purifier, codeMark: codeMark, headingMark: headingMark,
    sliceMs: sliceMs, markdown: markdown, pageBlocks: pageBlocks, heightMap: heightMap, headingTree: headingTree,
    highlighting: highlighting, scheduler: scheduler, send: send
  });

  // A printed page shows every block; the host prints a page ready to print
  // (page/printing.js), once it has rendered every change sent before.
  const printing = PreviewPrinting.make({
    showAll: heightMap.showAll, whenAllShown: heightMap.whenAllShown, stopShowingAll: heightMap.stopShowingAll,
    busy: function () {
      return !transport.idle() || heightMap.waiting() || heightMap.awaited() || highlighting.busy();
    },
    printed: letFarBlocksWait
  });

  // The blocks far from the part in view wait again once the page is
  // printed, and once the reader has stopped a while after going through a
  // long stretch of the document (`farLength` of HTML shown since they last
  // did), or as soon as the page has nothing more pressing to do after a
  // longer one (`farLongest`: the longer, the longer they take): a page that
  // holds a long document's every block costs the engine a tenth of a
  // second and more for each change of the selection. The reader's place is
  // kept, and a selection stays whole: its blocks stay shown.
  const farLength = 128 * 1024;
  const farLongest = 512 * 1024;
  function letFarBlocksWait() {
    const selection = document.getSelection();
    if (selection && !selection.isCollapsed && selection.containsNode(content, true))
      return;
    const place = readersPlace();
    heightMap.waitAgainFar();
    place();
  }
  // Select All takes in every block the page holds, and the engine lays
  // each one out for it (a third of a second for 700 of the CommonMark
  // examples' units): the far blocks wait again first. (The selection starts
  // at the body then; a selection made with the pointer starts where it is.)
  document.addEventListener('selectstart', function (event) {
    if (event.target === document.body && heightMap.shownSinceWait() > 0 && !printing.underway())
      letFarBlocksWait();
  }, true);

  // Whether the far blocks waited again now that the reader is still (or
  // went a long way): false while the page has work to do first.
  function whenStill(still = true) {
    if (heightMap.shownSinceWait() < (still ? farLength : farLongest) || printing.underway())
      return true;
    if (!scheduler.settled())
      return false;
    letFarBlocksWait();
    return true;
  }

  // The page's work, done in slices by these tasks in turn (the order in
  // which they go on in a slice).
  scheduler.use([
    transport.messagesTask,
    heightMap.showTask,
    headingTree.task,
    transport.reportsTask,
    heightMap.waitTask,
    finder.task,
    highlighting.task,
    printing.task,
    copying.task,
    markdown.task
  ]);

  // --- Scrolling ------------------------------------------------------------

  // The reader's place (page/scrolling.js).
  const place = PreviewScrolling.follow({ content: content, backToTop: backToTop, send: send,
                                          measure: heightMap.measureLines, still: whenStill,
                                          moved: scheduler.schedule });

  // --- Links ----------------------------------------------------------------

  // Every way of following a link ends with the host (page/links.js).
  PreviewLinks.follow({ send: send, getAttribute: getAttribute, getAttributeNS: getAttributeNS });

  // --- The whole document ---------------------------------------------------

  // The whole text and HTML, for the export and the clipboard (page/export.js).
  const exporting = PreviewExport.make({
    content: content, blocks: blocksNow, whole: heightMap.whole,
    failed: transport.failed, readText: readText,
    givenIdsNow: headingTree.giveIdsNow, givenIdsOf: headingTree.givenIdsOf, copyOf: copying.copyOf,
    preparedNow: copying.preparedNow, whenPrepared: copying.whenPrepared, codeHtml: copying.codeHtml,
    joinParts: highlighting.joinParts, send: send
  });

  // The element at the top of the view and where it stands; calling what
  // comes back scrolls it back there.
  function readersPlace() {
    const children = content.children;
    const top = children[PreviewScrolling.halve(children.length, function (index) {
      return children[index].getBoundingClientRect().bottom <= 0;
    })];
    if (top === undefined)
      return function () {};
    const at = top.getBoundingClientRect().top;
    return function () {
      if (top.isConnected)
        window.scrollBy(0, top.getBoundingClientRect().top - at);
    };
  }

  // --- The host's scripts ---------------------------------------------------

  // Renders the Markdown shown into the content element.
  function loadData() {
    transport.render();
  }

  window.loadData = loadData;
  window.marvolinPreview = Object.freeze({
    // Replaces the shown Markdown. A long text comes in pieces: `length`
    // tells how long it is in all, and the page asks for each next piece
    // ("moreText") once it has taken one, so that the first screen needs only
    // the first piece, and no piece holds the page long.
    update(options) {
      transport.update(options);
    },
    // The next piece of a text that comes in pieces, the one that starts at
    // `from` (a piece that was asked for twice comes twice).
    append(options) {
      transport.append(options);
    },
    // Changes the shown Markdown: `removed` characters at `start` give way to
    // `inserted`. `length` is the length of the text the change applies to;
    // a page that holds another text asks the host for the whole text.
    edit(options) {
      transport.edit(options);
    },
    // Shows every block anew, so that pictures load from where relative
    // addresses lead now.
    refresh() {
      if (transport.failed() || pageBlocks.list().length === 0)
        return;
      // The blocks cleaned again are marked again (see showAgain in
      // page/heightmap.js); in one piece, the search is made again.
      if (heightMap.whole()) {
        const top = window.scrollY;
        heightMap.showWhole();
        window.scrollTo(window.scrollX, top);
      } else {
        heightMap.showAgain();
      }
      transport.oweReport();
      scheduler.schedule();
    },
    // The marks of an earlier search go at once: the page never shows the
    // hits of a text the reader no longer looks for.
    search(options) {
      finder.search(options);
    },
    clearSearch() {
      finder.clear();
    },
    scrollToHit(options) {
      finder.showHit(options.index, null);
    },
    // The element with the id `anchor`, or with the id `slug` (a heading
    // named by its text) when there is none.
    scrollToAnchor(options) {
      const { elementWithId } = headingTree;
      const element = elementWithId(options.anchor) ?? elementWithId(options.slug);
      if (element)
        place.bringIntoView(element, { behavior: 'smooth' });
      else
        place.leaveEnd();
    },
    // Answers "html" with the whole content, its code highlighted: a
    // long document's from the blocks' copies, once each has its code
    // highlighted.
    sendHtml(options) {
      const answer = function () { send('html', options.id, exporting.html()); };
      if (heightMap.whole() || transport.failed())
        printing.whenReady(answer);
      else
        copying.whenHighlighted(answer);
    },
    // Shows every block with its code highlighted, then answers
    // "printReady": a page printed then holds the whole document as the
    // reader sees it.
    preparePrint(options) {
      printing.whenReady(function () { send('printReady', options.id); });
    },
    cancelPrint() {
      printing.cancel();
    },
    // Whether, besides being settled, the page has made the copies it makes
    // ahead, their code highlighted: every block's, in a long document.
    prepared() {
      return scheduler.settled() && (copying.highlightedNow() || !copying.preparesAhead());
    },
    settled: scheduler.settled
  });

  // Bootstrap's "legend + *" tests every block of the document against the
  // block before it, and the engine then styles anew all blocks after one
  // that comes or goes: an edit near the start of a long document restyled
  // the whole rest. preview.css lets a legend stand without it. The style
  // sheets have loaded before this script runs.
  function dropWideSiblingRules() {
    for (const sheet of document.styleSheets) {
      let rules;
      try {
        rules = sheet.cssRules;
      } catch (error) {
        continue;
      }
      for (let index = rules.length - 1; index >= 0; --index) {
        if (rules[index].selectorText === 'legend + *')
          sheet.deleteRule(index);
      }
    }
  }

  // The text comes from the host once the page is there, not inside the
  // page: the page's own parts load and start without waiting for it.
  document.addEventListener('DOMContentLoaded', function () {
    dropWideSiblingRules();
    finder.useMarker(library('Mark'));
    if (!payload || !purifier) {
      transport.showFailure();
      headingTree.report(true);
      return;
    }
    // The renderer loads its library while the text is on its way.
    transport.start();
    send('needText', -1);
  }, { once: true });
})();
