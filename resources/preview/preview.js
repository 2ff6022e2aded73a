// The preview page: shows the Markdown payload rendered in the content
// element, reports the heading tree, the section in view, search hits, the
// links the reader follows and the rendered HTML to the host, and answers the
// host's scripts through window.marvolinPreview.
//
// A worker renders (render-worker.js): it turns the text into the HTML of its
// top-level blocks and, for a changed text, sends only the blocks that
// changed. The page cleans each block's HTML with DOMPurify and puts it in
// place of the block it replaces. A long document shows its first screen
// first; the rest follows in slices of a few milliseconds, so scrolling and
// the page's other work go on meanwhile. A rendering that fails, or that
// takes longer than its time limit, is stopped: the page then shows the text
// as it is, under one line saying it could not be rendered.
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
  const purifier = typeof window.DOMPurify?.sanitize === 'function' ? window.DOMPurify : null;
  const hostCall = typeof window.executeInTavlo === 'function' ? window.executeInTavlo : null;
  const getAttribute = Element.prototype.getAttribute;
  const getAttributeNS = Element.prototype.getAttributeNS;

  // A URL attribute survives when it has one of these schemes or none at all
  // (a relative link such as notes.md or #intro).
  const customAllowed = /^(?:(?:https?|mailto|tel|recent):|[^a-z]|[a-z+.\-]+(?:[^a-z+.\-:]|$))/i;
  // What a heading id may hold once it is made; anything else is never set.
  const safeId = /^[\p{L}\p{N}\p{M}_-]*$/u;
  // Marks the end of each block while a batch is cleaned; named at random so
  // that no document can bring one of its own.
  const blockEnd = 'data-block-end-' + crypto.getRandomValues(new Uint32Array(2)).join('-');
  // How long one slice of work may hold the page.
  const sliceMs = 12;
  // How much HTML one batch cleans at most.
  const batchLength = 64 * 1024;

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

  let highlighter = null; // highlight.js, once it has loaded
  let Marker = null;      // mark.js's constructor

  function findHighlighter() {
    if (!highlighter)
      highlighter = library('hljs', 'highlightElement');
    return highlighter;
  }

  // --- Cleaning and placing blocks ------------------------------------------

  function sanitize(html) {
    // A fragment, not a text: the cleaned tree goes in as it is instead of
    // being written out and parsed once more.
    return purifier.sanitize(html, { ALLOWED_URI_REGEXP: customAllowed, RETURN_DOM_FRAGMENT: true });
  }

  // Ids for headings, Bootstrap's look for tables, within `root`.
  function finish(root) {
    for (const element of root.querySelectorAll('[data-heading-id]')) {
      const id = getAttribute.call(element, 'data-heading-id');
      element.removeAttribute('data-heading-id');
      if (safeId.test(id))
        element.id = id;
    }
    for (const table of root.querySelectorAll('table')) {
      table.classList.add('table', 'table-striped', 'table-hover', 'table-bordered');
      const wrapper = document.createElement('div');
      wrapper.className = 'table-responsive';
      table.parentNode.insertBefore(wrapper, table);
      wrapper.appendChild(table);
    }
    for (const cell of root.querySelectorAll('th[align], td[align]')) {
      const align = getAttribute.call(cell, 'align');
      cell.classList.add(align === 'center' ? 'text-center' : align === 'right' ? 'text-end' : 'text-start');
    }
    return root;
  }

  // Whether the HTML of a block leaves the parser where it found it: nothing
  // left open, no formatting to carry into the next block. A paragraph after
  // it must come out last, whole and plain.
  const probeDocument = document.implementation.createHTMLDocument('');
  function standsAlone(html) {
    const body = probeDocument.body;
    body.innerHTML = html + '<p>probe</p>';
    const last = body.lastChild;
    const alone = last !== null && last.nodeName === 'P' && last.attributes.length === 0
      && last.childNodes.length === 1 && last.firstChild.nodeType === Node.TEXT_NODE
      && last.firstChild.data === 'probe';
    body.replaceChildren();
    return alone;
  }

  // The rendered blocks, one per top-level Markdown token, in the order of the
  // worker's list: {html, opens, nodes, headings, waiting}. `headings` holds
  // the heading tree's entries for the block's headings, made once, so that an
  // edit of a long document does not read every heading again. A block that
  // waits for its turn stands in the content element as an empty comment.
  // While a block's raw HTML leaves an element open, the blocks cannot stand
  // each on its own: the whole document is then cleaned and shown in one
  // piece (`whole`), each time it changes.
  let blocks = [];
  let openBlocks = 0;
  let whole = false;
  let waiting = [];

  function placeholder(block) {
    block.waiting = true;
    block.nodes = [document.createComment('')];
    block.headings = null;
    waiting.push(block);
    return block.nodes[0];
  }

  function headingsIn(nodes) {
    const found = [];
    for (const node of nodes) {
      if (node.nodeType !== Node.ELEMENT_NODE)
        continue;
      if (/^H[1-6]$/.test(node.nodeName))
        found.push(node);
      found.push(...node.querySelectorAll('h1, h2, h3, h4, h5, h6'));
    }
    return found;
  }

  // Cleans the HTML of `batch` (waiting blocks, in order) at once and puts
  // each block's nodes in place of its stand-in. False when the markers did
  // not come through one for one.
  function materialize(batch) {
    const marker = '<div ' + blockEnd + '=""></div>';
    const fragment = finish(sanitize(batch.map(function (block) { return block.html + marker; }).join('')));
    const made = [];
    let nodes = [];
    for (const node of Array.from(fragment.childNodes)) {
      if (node.nodeType === Node.ELEMENT_NODE && node.hasAttribute(blockEnd)) {
        node.remove();
        made.push(nodes);
        nodes = [];
      } else {
        nodes.push(node);
      }
    }
    if (made.length !== batch.length || nodes.length)
      return false;
    batch.forEach(function (block, index) {
      const stand = block.nodes[0];
      stand.replaceWith(...made[index]);
      block.nodes = made[index];
      block.headings = headingsIn(made[index]).map(headingEntry);
      block.waiting = false;
      queueHighlighting(made[index]);
    });
    return true;
  }

  // Cleans waiting blocks, in order, for at most `budgetMs`. True when none
  // is left waiting.
  function materializeFor(budgetMs) {
    const started = performance.now();
    while (waiting.length) {
      const batch = [];
      let length = 0;
      while (waiting.length && (batch.length === 0 || length + waiting[0].html.length <= batchLength)) {
        const block = waiting.shift();
        if (!block.waiting || !block.nodes[0].isConnected)
          continue;
        batch.push(block);
        length += block.html.length;
      }
      if (batch.length && !materialize(batch)) {
        showWhole();
        return true;
      }
      if (performance.now() - started >= budgetMs)
        break;
    }
    return waiting.length === 0;
  }

  function showWhole() {
    whole = true;
    waiting = [];
    markInstance?.unmark();
    const fragment = finish(sanitize(blocks.map(function (block) { return block.html; }).join('')));
    blocks.forEach(function (block) { block.nodes = []; block.headings = null; block.waiting = false; });
    content.replaceChildren(fragment);
    queueHighlighting([content]);
  }

  // Every block in the content element anew (or all of them waiting).
  function showAllBlocks() {
    whole = false;
    waiting = [];
    content.replaceChildren(...blocks.map(placeholder));
  }

  function anchorAfter(index) {
    for (let at = index; at < blocks.length; ++at) {
      const node = blocks[at].nodes.find(function (candidate) { return candidate.parentNode === content; });
      if (node)
        return node;
    }
    return null;
  }

  // Applies one message of the worker: the blocks from..to give way to the
  // new ones.
  function applyBlocks(message) {
    markInstance?.unmark();
    const made = message.blocks.map(function (block) {
      return { html: block.html, opens: block.rawHtml && !standsAlone(block.html), nodes: [], headings: null, waiting: false };
    });
    const removed = blocks.slice(message.from, message.to);
    for (const block of removed) {
      if (block.opens)
        --openBlocks;
      block.waiting = false;
      block.nodes.forEach(function (node) { node.remove(); });
    }
    const before = whole ? null : anchorAfter(message.to);
    blocks = blocks.slice(0, message.from).concat(made, blocks.slice(message.to));
    for (const block of made) {
      if (block.opens)
        ++openBlocks;
    }
    if (openBlocks > 0) {
      showWhole();
      return;
    }
    if (whole || content.firstChild === spinner) {
      showAllBlocks();
      return;
    }
    const fragment = document.createDocumentFragment();
    made.forEach(function (block) { fragment.appendChild(placeholder(block)); });
    content.insertBefore(fragment, before);
  }

  // --- Rendering ------------------------------------------------------------

  const spinner = content.firstElementChild;
  let worker = null;
  let workerStarted = false; // the worker has loaded its library; its time limit runs from then
  let workerHasText = false;
  let nextRequest = 0;
  let pending = 0;         // requests the worker has not finished
  let limitTimer = 0;
  let failed = false;
  let firstScreen = true;  // the first heading tree of the page goes out with its first screen
  let reportsOwed = 0;     // one heading tree for each rendering the worker finished

  function showLibraryFailure() {
    stopWorker();
    showFailure();
    report(true);
  }

  function showFailure() {
    const alert = document.createElement('div');
    alert.className = 'alert alert-danger';
    alert.textContent = 'Critical security library failed to process contents securely.';
    blocks = [];
    openBlocks = 0;
    waiting = [];
    content.replaceChildren(alert);
  }

  // Stops the renderer and shows the text as it is.
  function showPlain() {
    stopWorker();
    failed = true;
    blocks = [];
    openBlocks = 0;
    whole = false;
    waiting = [];
    highlightQueue = [];
    const note = document.createElement('div');
    note.className = 'alert alert-warning';
    note.textContent = 'This document could not be rendered; it is shown as plain text.';
    const text = document.createElement('pre');
    text.style.whiteSpace = 'pre-wrap';
    text.textContent = payload.textContent;
    content.replaceChildren(note, text);
    report(true);
  }

  function stopWorker() {
    worker?.terminate();
    worker = null;
    workerStarted = false;
    workerHasText = false;
    pending = 0;
    reportsOwed = 0;
    clearTimeout(limitTimer);
  }

  function textLength() {
    return payload.firstChild ? payload.firstChild.length : 0;
  }

  // A few seconds, and more for a longer text: a document that takes longer
  // is one the renderer cannot finish (the time some constructs take grows
  // with the square of their length). The clock starts once the worker has
  // started: loading it takes its own while on a busy machine, whatever the
  // text.
  function timeLimit() {
    return 5000 + textLength() / 100;
  }

  function armLimit() {
    clearTimeout(limitTimer);
    if (pending > 0 && workerStarted)
      limitTimer = setTimeout(showPlain, timeLimit());
  }

  function startWorker() {
    worker = new Worker(workerAddress);
    worker.onmessage = function (event) { received(event.data); };
    worker.onerror = function (event) { event.preventDefault(); showPlain(); };
  }

  function request(message) {
    if (!purifier) {
      showLibraryFailure();
      return;
    }
    if (!worker)
      startWorker();
    message.id = ++nextRequest;
    ++pending;
    worker.postMessage(message);
    armLimit();
  }

  function renderText() {
    request({ kind: 'text', text: payload.textContent });
    workerHasText = true;
  }

  function received(message) {
    if (message.started) {
      workerStarted = true;
      armLimit();
      return;
    }
    if (message.error !== undefined) {
      if (message.library)
        showLibraryFailure();
      else
        showPlain();
      return;
    }
    if (failed) {
      failed = false;
      content.replaceChildren();
    }
    applyBlocks(message);
    if (message.done) {
      --pending;
      ++reportsOwed;
    }
    armLimit();
    // The first batch shows at once (a first screen, or a whole edit); the
    // rest follows in slices.
    materializeFor(sliceMs);
    if (firstScreen && !message.done)
      report(false);
    firstScreen = false;
    schedule();
  }

  // Work left: blocks waiting, then the heading tree of each finished
  // rendering once everything is in place, then highlighting.
  let scheduled = false;
  const channel = new MessageChannel();
  channel.port1.onmessage = work;

  function schedule() {
    if (!scheduled) {
      scheduled = true;
      channel.port2.postMessage(null);
    }
  }

  function work() {
    scheduled = false;
    if (!materializeFor(sliceMs)) {
      schedule();
      return;
    }
    for (; reportsOwed > 0; --reportsOwed)
      report(true);
    if (highlightFor(sliceMs))
      return;
    scheduled = true;
    channel.port2.postMessage(null);
  }

  // --- Heading tree ---------------------------------------------------------

  function headingEntry(heading) {
    const copy = heading.cloneNode(true);
    copy.querySelector('.header-anchor')?.remove();
    return { level: Number(heading.nodeName.charAt(1)), id: heading.id, text: copy.textContent.trim() };
  }

  function headingTree() {
    const roots = [];
    const open = [];
    const entries = whole || failed || blocks.length === 0
      ? Array.from(content.querySelectorAll('h1, h2, h3, h4, h5, h6'), headingEntry)
      : blocks.flatMap(function (block) { return block.headings || []; });
    for (const entry of failed ? [] : entries) {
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

  // The heading tree, and whether it is the whole document's (or the
  // tree of a first screen, with the rest to follow).
  function report(complete) {
    send('headings', JSON.stringify(headingTree()), complete);
  }

  // --- Highlighting ---------------------------------------------------------

  // Highlighted code by its language class and text. A rendering of the
  // whole document brings back code blocks that were highlighted the time
  // before; guessing a block's language tries every grammar, so the result is
  // worth keeping.
  let highlighted = new Map();
  let highlightQueue = [];

  function queueHighlighting(nodes) {
    for (const node of nodes) {
      if (node.nodeType !== Node.ELEMENT_NODE)
        continue;
      if (node.matches('pre code'))
        highlightQueue.push(node);
      highlightQueue.push(...node.querySelectorAll('pre code'));
    }
  }

  function highlightOne(block) {
    const key = block.className + '\n' + block.textContent;
    const known = highlighted.get(key);
    if (known) {
      // In highlight.js's own order, so that the HTML comes out the same.
      block.dataset.highlighted = 'yes';
      block.className = known.className;
      block.innerHTML = known.html;
    } else {
      highlighter.highlightElement(block);
      if (highlighted.size >= 4096)
        highlighted.delete(highlighted.keys().next().value);
      highlighted.set(key, { html: block.innerHTML, className: block.className });
    }
  }

  // Highlights queued code blocks for at most `budgetMs`. True when none is
  // left (or highlight.js has not loaded yet: its load brings them back).
  function highlightFor(budgetMs) {
    if (!findHighlighter())
      return true;
    const started = performance.now();
    while (highlightQueue.length) {
      const block = highlightQueue.shift();
      if (block.isConnected && !block.dataset.highlighted)
        highlightOne(block);
      if (performance.now() - started >= budgetMs)
        return highlightQueue.length === 0;
    }
    return true;
  }

  // highlight.js loads while the page renders; the code blocks are
  // highlighted as soon as it is there.
  document.addEventListener('load', function (event) {
    if (event.target instanceof HTMLScriptElement && findHighlighter()) {
      queueHighlighting([content]);
      schedule();
    }
  }, true);

  // --- Scrolling ------------------------------------------------------------

  let scrollSection;

  function scrollOffset() {
    return Math.max(document.body.scrollTop, document.documentElement.scrollTop);
  }

  // The first link whose top lies in the visible band names the section in
  // view; a change of it goes to the host. Links stand in the page from top
  // to bottom, so the first one at or below the top is found by halving.
  function reportSection() {
    backToTop.style.display = scrollOffset() > 20 ? 'block' : 'none';
    if (scrollSection === undefined)
      scrollSection = '';
    const top = window.scrollY;
    const bottom = top + window.innerHeight;
    const links = document.getElementsByTagName('a');
    const offset = function (index) { return links[index].getBoundingClientRect().top + top; };
    let low = 0;
    let high = links.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (offset(middle) < top)
        low = middle + 1;
      else
        high = middle;
    }
    if (low >= links.length || offset(low) > bottom)
      return;
    const id = links[low].id;
    if (id !== scrollSection) {
      scrollSection = id;
      send('currentSection', id);
    }
  }

  let sectionPending = false;
  window.addEventListener('scroll', function () {
    if (sectionPending)
      return;
    sectionPending = true;
    window.requestAnimationFrame(function () {
      sectionPending = false;
      reportSection();
    });
  });

  backToTop.addEventListener('click', function () { window.scrollTo(0, 0); });

  // --- Links ----------------------------------------------------------------

  // A link never navigates the page. However it is followed (a click, with
  // any key held, a middle click, the keyboard), it goes to the host as the
  // address it resolves to, and the host decides what it does.
  function addressOf(written) {
    if (written === null)
      return null;
    try {
      return new URL(written, document.baseURI).href;
    } catch (error) {
      return null;
    }
  }

  function linkOf(event) {
    const target = event.target instanceof Element ? event.target : event.target?.parentElement;
    const link = target?.closest('a, area');
    if (!link)
      return null;
    const written = getAttribute.call(link, 'href') ?? getAttributeNS.call(link, 'http://www.w3.org/1999/xlink', 'href');
    return written === null ? null : written;
  }

  function follow(event, written, newWindow) {
    event.preventDefault();
    const address = addressOf(written);
    if (address !== null)
      send('linkPressed', address, newWindow);
  }

  document.addEventListener('click', function (event) {
    const written = linkOf(event);
    if (written !== null)
      follow(event, written, event.ctrlKey || event.metaKey || event.shiftKey);
  }, true);

  document.addEventListener('auxclick', function (event) {
    const written = linkOf(event);
    if (written !== null && event.button === 1)
      follow(event, written, true);
  }, true);

  // A form of the document sends nothing anywhere.
  document.addEventListener('submit', function (event) {
    event.preventDefault();
  }, true);

  // --- The host's scripts ---------------------------------------------------

  let markInstance = null;

  function marker() {
    if (!markInstance && Marker)
      markInstance = new Marker(content);
    return markInstance;
  }

  // Renders the payload into the content element.
  function loadData() {
    renderText();
  }

  // The content as a page of its own holds it: every id names one element.
  // A heading's anchor gives up the id it shares with its heading (on screen
  // it names the section in view), and an id that comes again (two headings
  // of one text, or an id the document repeats) gets a number, which the
  // heading's anchor follows.
  function standalone(root) {
    const copy = root.cloneNode(true);
    for (const anchor of copy.querySelectorAll('.header-anchor[id]')) {
      if (anchor.parentElement?.id === anchor.id)
        anchor.removeAttribute('id');
    }
    const taken = new Set();
    for (const element of copy.querySelectorAll('[id]')) {
      let id = element.id;
      if (taken.has(id)) {
        let number = 1;
        while (taken.has(id + '-' + number))
          ++number;
        id += '-' + number;
        element.id = id;
        element.querySelector(':scope > .header-anchor')?.setAttribute('href', '#' + id);
      }
      taken.add(id);
    }
    return copy.innerHTML;
  }

  window.loadData = loadData;
  window.marvolinPreview = Object.freeze({
    // Replaces the shown Markdown.
    update(options) {
      payload.textContent = options.content;
      renderText();
    },
    // Changes the shown Markdown: `removed` characters at `start` give way to
    // `inserted`. `length` is the length of the text the change applies to;
    // a page that holds another text asks the host for the whole text.
    edit(options) {
      const node = payload.firstChild;
      const length = node ? node.length : 0;
      if (length !== options.length) {
        send('needText', length);
        return;
      }
      if (options.removed || options.inserted) {
        if (node)
          node.replaceData(options.start, options.removed, options.inserted);
        else
          payload.textContent = options.inserted;
      }
      if (failed || !workerHasText) {
        renderText();
      } else {
        request({ kind: 'edit', start: options.start, removed: options.removed, inserted: options.inserted });
      }
    },
    // Shows every block anew, so that pictures load from where relative
    // addresses lead now.
    refresh() {
      if (failed || blocks.length === 0)
        return;
      markInstance?.unmark();
      if (whole)
        showWhole();
      else
        showAllBlocks();
      materializeFor(sliceMs);
      ++reportsOwed;
      schedule();
    },
    search(options) {
      setTimeout(function () {
        const instance = marker();
        instance?.unmark();
        instance?.mark(options.keyword, options);
        const hits = Array.from(document.getElementsByClassName('search-match'));
        hits.forEach(function (element, index) {
          if (index === 0)
            element.scrollIntoView({ behavior: 'smooth' });
          element.classList.add('search-match-' + index);
        });
        send('searchResults', hits.length);
      }, 100);
    },
    clearSearch() {
      setTimeout(function () { marker()?.unmark(); }, 100);
    },
    scrollToHit(options) {
      document.getElementsByClassName('search-match-' + options.index)[0]?.scrollIntoView({ behavior: 'smooth' });
    },
    scrollToAnchor(options) {
      document.getElementById(options.anchor)?.scrollIntoView({ behavior: 'smooth' });
    },
    sendHtml(options) {
      materializeFor(Infinity);
      send('html', options.id, standalone(content));
    }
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

  document.addEventListener('DOMContentLoaded', function () {
    dropWideSiblingRules();
    Marker = library('Mark');
    findHighlighter();
    if (!payload || !purifier) {
      showFailure();
      report(true);
      return;
    }
    // The parser may have split a long text into several nodes; edits go
    // into one.
    payload.normalize();
    renderText();
  }, { once: true });
})();
