// Reading text in the preview page as the page reads it (its innerText),
// without laying it out, and the texts in which mark.js looks for a search's
// hits, in the same walk.
'use strict';

const PreviewText = Object.freeze({
  // Returns read(root, pieces): the text of `root` and the line breaks it
  // wants before and after it; with `pieces`, the texts of the text nodes
  // that mark.js searches go there.
  make() {
    // Elements whose text mark.js leaves alone (by name, in either case: it
    // asks whether the element matches their names).
    const unsearched = new Set(['SCRIPT', 'STYLE', 'TITLE', 'HEAD', 'HTML', 'script', 'style', 'title', 'head', 'html']);

    // The text of `root` as the page reads it (its innerText), without laying
    // it out: blocks on lines of their own, a paragraph set off by an empty
    // line, table cells apart by a tab, white space collapsed but in code,
    // hidden elements left out (by their attribute or their own style). The
    // line breaks it wants before and after its text come apart, to be joined
    // with those of the text beside it.
    const blockElements = new Set(['ADDRESS', 'ARTICLE', 'ASIDE', 'BLOCKQUOTE', 'CAPTION', 'CENTER', 'DD', 'DETAILS',
      'DIALOG', 'DIR', 'DIV', 'DL', 'DT', 'FIELDSET', 'FIGCAPTION', 'FIGURE', 'FOOTER', 'FORM', 'H1', 'H2', 'H3', 'H4',
      'H5', 'H6', 'HEADER', 'HGROUP', 'HR', 'LEGEND', 'LI', 'LISTING', 'MAIN', 'MENU', 'NAV', 'OL', 'P', 'PLAINTEXT', 'PRE',
      'SECTION', 'SUMMARY', 'TABLE', 'TR', 'UL', 'XMP']);
    const unreadElements = new Set(['SCRIPT', 'STYLE', 'TEMPLATE', 'NOSCRIPT', 'TITLE', 'HEAD', 'IFRAME', 'OBJECT',
      'EMBED', 'AUDIO', 'VIDEO', 'CANVAS', 'DATALIST', 'SELECT', 'TEXTAREA', 'INPUT', 'BUTTON', 'IMG', 'SVG', 'MATH',
      'svg', 'math']);
    const standsInLine = new Set(['IMG', 'INPUT', 'CANVAS', 'VIDEO', 'IFRAME', 'OBJECT', 'EMBED', 'SVG', 'svg']);
    const preElements = new Set(['PRE', 'LISTING', 'PLAINTEXT', 'XMP', 'TEXTAREA']);
    const blanks = /[ \t\n\r\f]/;
    const blankRuns = /[ \t\n\r\f]+/g;

    // With `pieces`, the texts of the text nodes that mark.js searches go
    // there, in the same walk.
    function readText(root, pieces) {
      const items = []; // texts, and numbers: line breaks wanted there
      let space = false; // a collapsed blank waits to be written
      const breakWanted = function (count) {
        space = false;
        const last = items[items.length - 1];
        if (typeof last === 'number')
          items[items.length - 1] = Math.max(last, count);
        else
          items.push(count);
      };
      // A blank waiting is written only where the line has something before
      // it: not after a line break or a cell's tab.
      const write = function (text) {
        const last = items[items.length - 1];
        if (space && typeof last === 'string' && last !== '\n' && last !== '\t')
          items.push(' ');
        space = false;
        items.push(text);
      };
      const visit = function (node, pre, reading) {
        const type = node.nodeType;
        if (type === Node.TEXT_NODE) {
          const data = node.data;
          if (pieces !== undefined && !unsearched.has(node.parentNode.nodeName))
            pieces.push(data);
          if (!reading)
            return;
          if (pre) {
            write(data);
            return;
          }
          // Each run of blanks one blank, written between two texts.
          let text = blanks.test(data) ? data.replace(blankRuns, ' ') : data;
          if (text.charCodeAt(0) === 32) {
            space = true;
            text = text.slice(1);
          }
          const trailing = text.charCodeAt(text.length - 1) === 32;
          if (trailing)
            text = text.slice(0, -1);
          if (text)
            write(text);
          if (trailing)
            space = true;
          return;
        }
        if (type !== Node.ELEMENT_NODE)
          return;
        const name = node.nodeName;
        if (reading && (node.hidden || node.style?.display === 'none')) {
          reading = false;
        } else if (reading && unreadElements.has(name)) {
          reading = false;
          // A picture or a box stands on its line without text, the blanks
          // around it kept.
          if (standsInLine.has(name) && !(name === 'INPUT' && node.type === 'hidden'))
            write('');
        }
        if (!reading) {
          if (pieces !== undefined) {
            for (let child = node.firstChild; child !== null; child = child.nextSibling)
              visit(child, pre, false);
          }
          return;
        }
        if (name === 'BR') {
          space = false;
          items.push('\n');
          return;
        }
        const block = blockElements.has(name);
        if (block)
          breakWanted(name === 'P' ? 2 : 1);
        else if (name === 'TD' || name === 'TH')
          space = false;
        const inPre = pre || preElements.has(name);
        // Of a closed disclosure, its summary alone is read.
        const summary = name === 'DETAILS' && !node.open
          ? Array.from(node.children).find(function (child) { return child.nodeName === 'SUMMARY'; }) ?? null
          : undefined;
        for (let child = node.firstChild; child !== null; child = child.nextSibling) {
          if (summary === undefined || child === summary)
            visit(child, inPre, true);
          else if (pieces !== undefined)
            visit(child, inPre, false);
        }
        if ((name === 'TD' || name === 'TH') && node.nextElementSibling !== null) {
          space = false;
          items.push('\t');
        }
        if (block)
          breakWanted(name === 'P' ? 2 : 1);
      };
      for (let child = root.firstChild; child !== null; child = child.nextSibling)
        visit(child, false, true);
      let before = 0;
      let after = 0;
      while (typeof items[0] === 'number')
        before = Math.max(before, items.shift());
      while (typeof items[items.length - 1] === 'number')
        after = Math.max(after, items.pop());
      const text = items.map(function (item) { return typeof item === 'number' ? '\n'.repeat(item) : item; }).join('');
      return { text: text, before: before, after: after };
    }

    return Object.freeze({ read: readText });
  }
});
