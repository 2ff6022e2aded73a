// The chat page: the host adds messages with addMessage(source, message)
// (a long one as parts, holdMessagePart(part) each, then addHeldMessage(source))
// and empties the page with clearMessages(). Messages from the four known sources
// are Markdown, rendered by marked and cleaned by DOMPurify before they are
// inserted; the page's content policy lets nothing but the page's own scripts
// run. The page navigates nowhere: a clicked link goes to the host, which
// decides. Copy buttons hand their code to the host's clipboard.
(function () {
  'use strict';

  const container = document.getElementById('chatMessages');
  const renderedSources = new Set(['agent', 'user', 'system', 'error']);
  // Links keep web and mail addresses and fragments; anything else loses its address.
  const allowedUris = /^(?:https?:|mailto:|#)/i;
  const purifyOptions = {
    ALLOWED_URI_REGEXP: allowedUris,
    // Styles reach beyond the bubble, fields and forms pretend to be the
    // program's own, a link element fetches, and an open dialog lays itself
    // over the page.
    FORBID_TAGS: ['style', 'link', 'form', 'input', 'button', 'textarea', 'select', 'dialog'],
    FORBID_ATTR: ['style'],
    SANITIZE_NAMED_PROPS: true,
    RETURN_DOM_FRAGMENT: true
  };

  marked.setOptions({ breaks: true, gfm: true });
  // Fields are not kept, so a task list's boxes are drawn as characters.
  marked.use({ renderer: { checkbox: function (item) { return item.checked ? '\u2611' : '\u2610'; } } });

  function send(name, ...parameters) {
    if (typeof window.executeInTavlo !== 'function')
      return false;
    window.executeInTavlo(name, ...parameters);
    return true;
  }

  function codeText(pre) {
    const code = pre.querySelector('code');
    if (code)
      return code.innerText;
    const copy = pre.cloneNode(true);
    for (const button of copy.querySelectorAll('.copy-btn'))
      button.remove();
    return copy.textContent;
  }

  function attachCopyButtons(element) {
    for (const pre of element.querySelectorAll('pre')) {
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'copy-btn';
      button.textContent = 'Copy';
      button.addEventListener('click', function (event) {
        event.preventDefault();
        event.stopPropagation();
        try {
          if (!send('copyText', codeText(pre)))
            throw new Error('the host cannot be reached');
          button.textContent = 'Copied!';
          setTimeout(function () { button.textContent = 'Copy'; }, 2000);
        } catch (error) {
          console.error('Failed to copy text: ', error);
        }
      });
      pre.appendChild(button);
    }
  }

  function capitalised(text) {
    return text.charAt(0).toUpperCase() + text.slice(1).toLowerCase();
  }

  function rendered(message) {
    return DOMPurify.sanitize(marked.parse(message, { async: false }), purifyOptions);
  }

  function addMessage(source, message) {
    const name = String(source);
    const kind = name.toLowerCase();
    const text = String(message);

    const item = document.createElement('div');
    item.className = 'message-container';
    if (/^[a-z0-9_-]+$/.test(kind))
      item.classList.add(kind);

    const header = document.createElement('div');
    header.className = 'message-header';
    header.textContent = capitalised(name) + ' \u2022 '
      + new Date().toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' });

    const bubble = document.createElement('div');
    bubble.className = 'message';
    if (renderedSources.has(kind)) {
      try {
        bubble.appendChild(rendered(text));
        attachCopyButtons(bubble);
      } catch (error) {
        bubble.replaceChildren();
        bubble.textContent = text;
      }
    } else {
      bubble.textContent = text;
    }

    item.appendChild(header);
    item.appendChild(bubble);
    container.appendChild(item);
    container.scrollTop = container.scrollHeight;
  }

  function clearMessages() {
    container.replaceChildren();
  }

  // A long message arrives in parts, one script each, and shows once whole.
  const heldParts = [];

  function holdMessagePart(part) {
    heldParts.push(String(part));
  }

  function addHeldMessage(source) {
    const text = heldParts.join('');
    heldParts.length = 0;
    addMessage(source, text);
  }

  function linkFollowed(event) {
    const link = event.target instanceof Element ? event.target.closest('a') : null;
    if (!link)
      return;
    event.preventDefault();
    if (event.type === 'click' || event.button === 1) {
      const address = link.getAttribute('href');
      if (address && !address.startsWith('#'))
        send('linkPressed', link.href);
    }
  }

  container.addEventListener('click', linkFollowed);
  container.addEventListener('auxclick', linkFollowed);

  window.addMessage = addMessage;
  window.holdMessagePart = holdMessagePart;
  window.addHeldMessage = addHeldMessage;
  window.clearMessages = clearMessages;
  window.handleTavloMessage = function (message) { addMessage('agent', message); };
})();
