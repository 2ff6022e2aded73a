// Cleaning a block's HTML for the preview page: DOMPurify makes a fragment of
// it with only addresses of the schemes a page may follow, and the page's own
// finish gives the renderer's headings their ids and anchors and tables
// Bootstrap's look. Whether a block's HTML stands alone (leaves nothing open)
// is asked of a probe document.
'use strict';

const PreviewCleaning = Object.freeze({
  // The cleaning of a page whose sanitiser is `purifier`, whose renderer
  // marks its headings with `headingMark`, that reads attributes with its own
  // `getAttribute` and sets only ids that `safeId` matches.
  make({ purifier, headingMark, getAttribute, safeId }) {
    // A URL attribute survives when it has one of these schemes or none at all
    // (a relative link such as notes.md or #intro).
    const customAllowed = /^(?:(?:https?|mailto|tel|recent):|[^a-z]|[a-z+.\-]+(?:[^a-z+.\-:]|$))/i;

    const htmlSpace = 'http://www.w3.org/1999/xhtml';

    function sanitize(html) {
      // A fragment, not a text: the cleaned tree goes in as it is instead of
      // being written out and parsed once more.
      return purifier.sanitize(html, { ALLOWED_URI_REGEXP: customAllowed, RETURN_DOM_FRAGMENT: true });
    }

    // Whether the sanitiser keeps an id the document gives an element as it
    // stands: one of the characters of the page's own ids that names nothing
    // of the page's document or of a form (such an id could stand in for
    // their own objects, and is taken out).
    const formProbe = document.createElement('form');
    function keepsId(id) {
      return id !== '' && safeId.test(id) && !(id in document) && !(id in formProbe);
    }

    // Anchors and ids for headings, Bootstrap's look for tables, within `root`.
    function finish(root) {
      for (const heading of root.querySelectorAll('[' + headingMark + ']')) {
        heading.removeAttribute(headingMark);
        if (heading.namespaceURI === htmlSpace && /^H[1-6]$/.test(heading.nodeName))
          heading.appendChild(anchorFor(heading));
      }
      for (const element of root.querySelectorAll('[' + MarvolinProtocol.headingId + ']')) {
        const id = getAttribute.call(element, MarvolinProtocol.headingId);
        element.removeAttribute(MarvolinProtocol.headingId);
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

    // The link beside a heading the renderer made, to its id: the anchor the
    // sanitiser made of it when it came in the HTML (its attributes in the
    // order the sanitiser left them).
    function anchorFor(heading) {
      const made = heading.ownerDocument;
      const anchor = made.createElement('a');
      const id = getAttribute.call(heading, MarvolinProtocol.headingId) ?? '';
      anchor.setAttribute('aria-hidden', 'true');
      anchor.setAttribute('class', 'header-anchor text-decoration-none');
      anchor.setAttribute('href', '#' + id);
      anchor.setAttribute(MarvolinProtocol.headingId, id);
      const icon = made.createElement('i');
      icon.setAttribute('class', 'bi bi-link-45deg');
      anchor.appendChild(icon);
      return anchor;
    }

    // Whether the HTML of a block leaves the parser where it found it: nothing
    // left open, no formatting to carry into the next block. A paragraph after
    // it must come out last, whole and plain. Comments alone always do.
    const probeDocument = document.implementation.createHTMLDocument('');
    const onlyComments = /^\s*(?:<!--(?:[^-]|-(?!->))*-->\s*)+$/;
    function standsAlone(html) {
      if (onlyComments.test(html))
        return true;
      const body = probeDocument.body;
      body.innerHTML = html + '<p>probe</p>';
      const last = body.lastChild;
      const alone = last !== null && last.nodeName === 'P' && last.attributes.length === 0
        && last.childNodes.length === 1 && last.firstChild.nodeType === Node.TEXT_NODE
        && last.firstChild.data === 'probe';
      body.replaceChildren();
      return alone;
    }

    return Object.freeze({ sanitize: sanitize, keepsId: keepsId, finish: finish, standsAlone: standsAlone,
                           probeDocument: probeDocument, onlyComments: onlyComments, htmlSpace: htmlSpace });
  }
});
