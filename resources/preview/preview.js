// The preview page: renders the Markdown payload into the content element,
// reports the heading tree, the section in view, search hits, clicked links and
// the rendered HTML to the host, and answers the host's scripts through
// window.marvolinPreview.
//
// Everything the document brings is data: it is rendered by marked, cleaned by
// DOMPurify and only then inserted. The page keeps references to its own
// elements from before the first rendering, so no element of the document
// (a heading whose id happens to be "raw-markdown-payload", say) can stand in
// for them.
(function () {
  'use strict';

  const content = document.getElementById('content');
  const payload = document.getElementById('raw-markdown-payload');
  const base = document.querySelector('head > base');
  const backToTop = document.getElementById('backToTopButton');

  // A URL attribute survives when it has one of these schemes or none at all
  // (a relative link such as notes.md or #intro).
  const customAllowed = /^(?:(?:https?|mailto|tel|recent):|[^a-z]|[a-z+.\-]+(?:[^a-z+.\-:]|$))/i;
  // What a heading id may hold once it is made; anything else is never set.
  const safeId = /^[\p{L}\p{N}\p{M}_-]*$/u;
  // Marks the end of each block while a text renders; named at random so that
  // no document can bring one of its own.
  const blockEnd = 'data-block-end-' + crypto.getRandomValues(new Uint32Array(2)).join('-');

  let scrollSection;
  let markInstance = null;
  let rendererInstalled = false;

  function send(name, ...parameters) {
    if (typeof window.executeInTavlo === 'function')
      window.executeInTavlo(name, ...parameters);
  }

  // Heading ids: tags removed, lower case, only letters (of any script),
  // digits, "_", blanks and "-" kept, trimmed, each run of blanks one "-".
  function slugOf(text) {
    return String(text)
      .replace(/<[^>]*>/g, '')
      .toLowerCase()
      .replace(/[^\p{L}\p{N}\p{M}_\s-]/gu, '')
      .trim()
      .replace(/\s+/g, '-');
  }

  // Headings carry their id as a data attribute through the sanitiser and get
  // it as their id afterwards: DOMPurify drops ids that equal a property of
  // the document ("title", "links", "images"), which would leave such headings
  // unreachable.
  function installRenderer() {
    if (rendererInstalled)
      return;
    rendererInstalled = true;
    marked.use({
      renderer: {
        heading({ tokens, depth, text }) {
          const slug = slugOf(text);
          return '<h' + depth + ' data-heading-id="' + slug + '" class="mt-4 mb-3 border-bottom pb-1 heading-node">'
            + this.parser.parseInline(tokens)
            + '<a href="#' + slug + '" class="header-anchor text-decoration-none" aria-hidden="true" data-heading-id="'
            + slug + '"><i class="bi bi-link-45deg"></i></a></h' + depth + '>\n';
        }
      }
    });
  }

  function sanitize(html) {
    // A fragment, not a text: the sanitised tree goes in as it is instead of
    // being written out and parsed once more.
    return DOMPurify.sanitize(html, { ALLOWED_URI_REGEXP: customAllowed, RETURN_DOM_FRAGMENT: true });
  }

  // Ids for headings, Bootstrap's look for tables, within `root`.
  function finish(root) {
    for (const element of root.querySelectorAll('[data-heading-id]')) {
      const id = element.getAttribute('data-heading-id');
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
      const align = cell.getAttribute('align');
      cell.classList.add(align === 'center' ? 'text-center' : align === 'right' ? 'text-end' : 'text-start');
    }
    return root;
  }

  function showFailure() {
    const alert = document.createElement('div');
    alert.className = 'alert alert-danger';
    alert.textContent = 'Critical security library failed to process contents securely.';
    content.replaceChildren(alert);
  }

  // The rendered blocks of the last rendering, one per top-level Markdown
  // token: its source, and the nodes it became. An update re-renders only the
  // blocks between the unchanged start and end of the text; the rest of the
  // page stays as it is. That holds only while every block's HTML stands on
  // its own, so a document with raw HTML that could leave an element open is
  // rendered whole each time (and `blocks` is null).
  let blocks = null;
  let blockLinks = '';

  function htmlOf(token) {
    if (token.html === undefined)
      token.html = marked.parser([token]);
    return token.html;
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

  function needsWholeDocument(tokens) {
    return tokens.some(function (token) {
      let raw = false;
      marked.walkTokens([token], function (inner) {
        if (inner.type === 'html')
          raw = true;
      });
      return raw && !standsAlone(htmlOf(token));
    });
  }

  function sameBlock(block, token) {
    return block.type === token.type && block.raw === token.raw;
  }

  // Renders `tokens` with an end marker after each one, and returns the
  // blocks with the nodes each became, ready to insert (null when the markers
  // did not come through one for one).
  function renderBlocks(tokens) {
    const marker = '<div ' + blockEnd + '=""></div>';
    const html = tokens.map(function (token) { return htmlOf(token) + marker; }).join('');
    const fragment = finish(sanitize(html));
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
    if (made.length !== tokens.length || nodes.length)
      return null;
    return {
      fragment: fragment,
      blocks: tokens.map(function (token, index) {
        return { type: token.type, raw: token.raw, nodes: made[index] };
      })
    };
  }

  function renderWhole(tokens) {
    blocks = null;
    content.replaceChildren(finish(sanitize(marked.parser(tokens))));
  }

  function renderAllBlocks(tokens) {
    const rendered = renderBlocks(tokens);
    if (!rendered) {
      renderWhole(tokens);
      return;
    }
    content.replaceChildren(rendered.fragment);
    blocks = rendered.blocks;
  }

  function renderChangedBlocks(tokens) {
    let start = 0;
    while (start < blocks.length && start < tokens.length && sameBlock(blocks[start], tokens[start]))
      ++start;
    let end = 0;
    while (end < blocks.length - start && end < tokens.length - start
      && sameBlock(blocks[blocks.length - 1 - end], tokens[tokens.length - 1 - end]))
      ++end;
    const rendered = renderBlocks(tokens.slice(start, tokens.length - end));
    if (!rendered) {
      renderWhole(tokens);
      return;
    }
    for (const block of blocks.slice(start, blocks.length - end))
      block.nodes.forEach(function (node) { node.remove(); });
    const after = blocks.slice(blocks.length - end).flatMap(function (block) { return block.nodes; })
      .find(function (node) { return node.parentNode === content; }) || null;
    content.insertBefore(rendered.fragment, after);
    blocks = blocks.slice(0, start).concat(rendered.blocks, blocks.slice(blocks.length - end));
  }

  // Renders the payload into the content element.
  function loadData() {
    if (!payload || typeof marked === 'undefined' || typeof DOMPurify === 'undefined') {
      blocks = null;
      showFailure();
      return;
    }
    installRenderer();
    // Hits of an earlier search go with the content they were in.
    markInstance?.unmark();
    const tokens = marked.lexer(payload.textContent);
    // Reference definitions change the links of other blocks.
    const links = JSON.stringify(tokens.links || {});
    if (needsWholeDocument(tokens))
      renderWhole(tokens);
    else if (!blocks || links !== blockLinks)
      renderAllBlocks(tokens);
    else
      renderChangedBlocks(tokens);
    blockLinks = links;
  }

  function headingTree() {
    const roots = [];
    const open = [];
    for (const heading of content.querySelectorAll('h1, h2, h3, h4, h5, h6')) {
      const copy = heading.cloneNode(true);
      copy.querySelector('.header-anchor')?.remove();
      const node = {
        level: Number(heading.tagName.charAt(1)),
        id: heading.id,
        text: copy.textContent.trim(),
        children: []
      };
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

  // Highlighted code by its language class and text. A rendering of the whole
  // document brings back code blocks that were highlighted the time before;
  // guessing a block's language tries every grammar, so the result is worth
  // keeping.
  let highlighted = new Map();

  function highlight() {
    if (typeof hljs === 'undefined')
      return;
    const kept = new Map();
    for (const block of content.querySelectorAll('pre code')) {
      const key = block.dataset.highlighted ? null : block.className + '\n' + block.textContent;
      if (key === null)
        continue;
      const known = highlighted.get(key);
      if (known) {
        block.innerHTML = known.html;
        block.className = known.className;
        block.dataset.highlighted = 'yes';
      } else {
        hljs.highlightElement(block);
      }
      kept.set(key, known || { html: block.innerHTML, className: block.className });
    }
    for (const [key, value] of highlighted) {
      if (kept.size >= 4096)
        break;
      if (!kept.has(key))
        kept.set(key, value);
    }
    highlighted = kept;
  }

  // Renders, reports the new heading tree, then highlights. The report goes
  // out before highlighting so that the host's outline does not wait for it;
  // the page paints only once all three are done.
  function render() {
    loadData();
    send('headings', JSON.stringify(headingTree()));
    highlight();
  }

  function scrollOffset() {
    return Math.max(document.body.scrollTop, document.documentElement.scrollTop);
  }

  // The first link whose top lies in the visible band names the section in
  // view; a change of it goes to the host.
  function reportSection() {
    backToTop.style.display = scrollOffset() > 20 ? 'block' : 'none';
    if (scrollSection === undefined)
      scrollSection = '';
    const top = window.scrollY;
    const bottom = top + window.innerHeight;
    for (const link of document.getElementsByTagName('a')) {
      const offset = link.getBoundingClientRect().top + top;
      if (offset < top || offset > bottom)
        continue;
      if (link.id !== scrollSection) {
        scrollSection = link.id;
        send('currentSection', link.id);
      }
      return;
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

  // Links never navigate the page: in-page anchors scroll to their heading,
  // every other link goes to the host with its absolute address and the
  // address as written.
  document.addEventListener('click', function (event) {
    const target = event.target instanceof Element ? event.target : event.target.parentElement;
    const link = target?.closest('a[href]');
    if (!link)
      return;
    event.preventDefault();
    const written = link.getAttribute('href');
    if (written.startsWith('#')) {
      let id = written.substring(1);
      try { id = decodeURIComponent(id); } catch (error) { /* keep it as written */ }
      document.getElementById(id)?.scrollIntoView({ behavior: 'smooth' });
      return;
    }
    let absolute = written;
    try { absolute = new URL(written, document.baseURI).href; } catch (error) { /* keep it as written */ }
    send('linkPressed', absolute, written);
  }, true);

  backToTop.addEventListener('click', function () { window.scrollTo(0, 0); });

  function marker() {
    if (!markInstance)
      markInstance = new Mark(content);
    return markInstance;
  }

  // Points relative addresses at another folder. Pictures already shown keep
  // the address they had, so the whole document renders anew.
  function setBase(address) {
    if (!base || (base.getAttribute('href') || '') === (address || ''))
      return false;
    if (address)
      base.href = address;
    else
      base.removeAttribute('href');
    blocks = null;
    return true;
  }

  window.loadData = loadData;
  window.marvolinPreview = Object.freeze({
    // Replaces the shown Markdown (and the folder its links resolve against).
    update(options) {
      setBase(options.base);
      payload.textContent = options.content;
      render();
    },
    // The folder relative links and pictures resolve against from now on.
    setBase(options) {
      if (setBase(options.base))
        render();
    },
    search(options) {
      setTimeout(function () {
        marker().unmark();
        marker().mark(options.keyword, options);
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
      setTimeout(function () { marker().unmark(); }, 100);
    },
    scrollToHit(options) {
      document.getElementsByClassName('search-match-' + options.index)[0]?.scrollIntoView({ behavior: 'smooth' });
    },
    scrollToAnchor(options) {
      document.getElementById(options.anchor)?.scrollIntoView({ behavior: 'smooth' });
    },
    sendHtml(options) {
      send('html', options.id, content.innerHTML);
    }
  });

  document.addEventListener('DOMContentLoaded', function () {
    // highlight.js with all its grammars loads while the page renders; the
    // code blocks are highlighted as soon as it is there.
    if (typeof hljs === 'undefined')
      document.getElementById('highlighter')?.addEventListener('load', highlight);
    render();
  }, { once: true });
})();
