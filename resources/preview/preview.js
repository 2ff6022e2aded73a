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

  function applyHeadingIds() {
    for (const element of content.querySelectorAll('[data-heading-id]')) {
      const id = element.getAttribute('data-heading-id');
      element.removeAttribute('data-heading-id');
      if (safeId.test(id))
        element.id = id;
    }
  }

  function styleTables() {
    for (const table of content.querySelectorAll('table')) {
      table.classList.add('table', 'table-striped', 'table-hover', 'table-bordered');
      const wrapper = document.createElement('div');
      wrapper.className = 'table-responsive';
      table.parentNode.insertBefore(wrapper, table);
      wrapper.appendChild(table);
    }
    for (const cell of content.querySelectorAll('th[align], td[align]')) {
      const align = cell.getAttribute('align');
      cell.classList.add(align === 'center' ? 'text-center' : align === 'right' ? 'text-end' : 'text-start');
    }
  }

  function showFailure() {
    const alert = document.createElement('div');
    alert.className = 'alert alert-danger';
    alert.textContent = 'Critical security library failed to process contents securely.';
    content.replaceChildren(alert);
  }

  // Renders the payload into the content element.
  function loadData() {
    if (!payload || typeof marked === 'undefined' || typeof DOMPurify === 'undefined') {
      showFailure();
      return;
    }
    installRenderer();
    const html = marked.parse(payload.textContent);
    content.innerHTML = DOMPurify.sanitize(html, { ALLOWED_URI_REGEXP: customAllowed });
    applyHeadingIds();
    styleTables();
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

  function highlight() {
    if (typeof hljs === 'undefined')
      return;
    for (const block of content.querySelectorAll('pre code'))
      hljs.highlightElement(block);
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

  function markerFor(callback) {
    if (!markInstance)
      markInstance = new Mark(content);
    callback(markInstance);
  }

  window.loadData = loadData;
  window.marvolinPreview = Object.freeze({
    // Replaces the shown Markdown (and the folder its links resolve against).
    update(options) {
      if (base && options.base)
        base.href = options.base;
      else if (base)
        base.removeAttribute('href');
      content.replaceChildren();
      payload.textContent = options.content;
      render();
    },
    search(options) {
      setTimeout(function () {
        markerFor(function (marker) {
          marker.unmark();
          marker.mark(options.keyword, options);
        });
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
      setTimeout(function () {
        markerFor(function (marker) { marker.unmark(); });
      }, 100);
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

  document.addEventListener('DOMContentLoaded', render, { once: true });
})();
