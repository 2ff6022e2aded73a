// Links in the preview page: a link never navigates the page. However it is
// followed (a click, with any key held, a middle click, the keyboard), it
// goes to the host as the address it resolves to, and the host decides what
// it does.
'use strict';

const PreviewLinks = Object.freeze({
  // Sends the links followed in the page to the host through `send(name,
  // ...parameters)`, reading their addresses with the page's own
  // `getAttribute` and `getAttributeNS`.
  follow({ send, getAttribute, getAttributeNS }) {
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
  }
});
