// The whole document as the host takes it from the preview page: its text
// and its HTML (the export), made from each block's copy, and the clipboard's
// when the reader copies all of it.
'use strict';

const PreviewExport = Object.freeze({
  // The whole text and HTML of the page's `content`, whose blocks
  // (`blocks()`) are shown one by one unless the whole document is shown in
  // one piece (`whole()`) or could not be rendered (`failed()`).
  // `readText(root)` reads a text as the page does, `givenIdsNow()` brings
  // the ids given to every block and element up to date and
  // `givenIdsOf(block)` tells a block's (page/headings.js); `copyOf(block)`
  // is a block's copy (page/copies.js), `preparedNow()` tells whether every
  // block has its copy (the document has come whole) and
  // `whenPrepared(callback)` calls back once they do;
  // `codeHtml(copy, index)` writes a copy's code block, highlighted once it
  // is; `send(name, ...parameters)` reaches the host. Returns text() and
  // html().
  make({ content, blocks, whole, failed, readText, givenIdsNow, givenIdsOf, copyOf, preparedNow, whenPrepared, codeHtml,
         send }) {
    // The whole text, as the page reads it.
    function wholeText() {
      if (whole() || failed())
        return readText(content).text;
      let text = '';
      let wanted = 0;
      for (const block of blocks()) {
        const copy = copyOf(block);
        if (block.lead !== null || copy === null || copy.text === '')
          continue;
        if (text !== '')
          text += '\n'.repeat(Math.max(wanted, copy.before));
        text += copy.text;
        wanted = copy.after;
      }
      return text;
    }

    // The whole content as a page of its own holds it: every id names one
    // element, as the heading tree gave it (see numberIds in
    // page/headings.js), and a heading's anchor gives up the id it shares
    // with its heading (on screen it names the section in view). Code is
    // highlighted as far as it is (the export waits until all of it is).
    function exportHtml() {
      if (whole() || failed())
        return standalone(content);
      givenIdsNow();
      let html = '';
      for (const block of blocks()) {
        const copy = copyOf(block);
        if (block.lead !== null || copy === null)
          continue;
        const parts = copy.parts;
        if (parts.length === 1) {
          html += parts[0];
          continue;
        }
        const givenIds = givenIdsOf(block);
        const given = givenIds?.length === copy.ids.length ? givenIds : copy.ids;
        for (let at = 0; at < parts.length; ++at) {
          const part = parts[at];
          html += at % 2 === 0 ? part
            : part.charCodeAt(0) === 99 ? codeHtml(copy, Number(part.slice(1))) : attributeText(given[Number(part)]);
        }
      }
      return html;
    }

    // A text as the HTML serialiser writes it in an attribute.
    function attributeText(text) {
      return text.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/\u00a0/g, '&nbsp;');
    }

    // The content as a page of its own holds it, its ids as given; a
    // heading's anchor gives up the id it shares with its heading, and a long
    // code block is whole again (the page shows it in parts).
    function standalone(root) {
      givenIdsNow();
      const copy = root.cloneNode(true);
      for (const part of copy.querySelectorAll('.code-part'))
        part.replaceWith(...part.childNodes);
      for (const anchor of copy.querySelectorAll('.header-anchor[id]')) {
        if (anchor.parentElement?.id === anchor.id)
          anchor.removeAttribute('id');
      }
      return copy.innerHTML;
    }

    // Whether the selection holds the whole content (the reader selected all):
    // no text of it lies before the selection or after it.
    function selectsAll() {
      const selection = document.getSelection();
      if (!selection || selection.rangeCount === 0)
        return false;
      const range = selection.getRangeAt(0);
      const outside = document.createRange();
      outside.selectNodeContents(content);
      if (range.comparePoint(content, 0) !== 0) {
        if (outside.comparePoint(range.startContainer, range.startOffset) !== 0)
          return false;
        outside.setEnd(range.startContainer, range.startOffset);
        if (outside.toString().trim() !== '')
          return false;
        outside.selectNodeContents(content);
      }
      if (range.comparePoint(content, content.childNodes.length) !== 0) {
        if (outside.comparePoint(range.endContainer, range.endOffset) !== 0)
          return false;
        outside.setStart(range.endContainer, range.endOffset);
        if (outside.toString().trim() !== '')
          return false;
      }
      return true;
    }

    // Copying the whole content copies every block, those still waiting
    // included: their text and HTML come from their copies (the engine's own
    // copy of every block shown takes a minute and more on a long document).
    // When the copies are not all made yet, or the document is still coming,
    // the host puts them on the clipboard once they are.
    document.addEventListener('copy', function (event) {
      if (!selectsAll() || failed() || whole())
        return;
      event.preventDefault();
      if (preparedNow()) {
        event.clipboardData.setData('text/plain', wholeText());
        event.clipboardData.setData('text/html', exportHtml());
        return;
      }
      // The clipboard holds a mark of this copy meanwhile: should anything
      // else be copied before the copies are made, the host keeps that.
      const number = ++copyNumber;
      const mark = copyMarks + number;
      event.clipboardData.setData('text/html', '<meta name="marvolin-copy" content="' + mark + '">');
      whenPrepared(function () {
        if (number === copyNumber)
          send('copied', wholeText(), exportHtml(), mark);
      });
    }, true);
    let copyNumber = 0;
    const copyMarks = Math.random().toString(36).slice(2) + '-';

    return Object.freeze({ text: wholeText, html: exportHtml });
  }
});
