// The Markdown shown: a text and the changes made to it since, applied
// (and copied into the payload element) once the page has nothing more
// pressing to do. The payload holds the text in pieces, a text node each:
// writing a text of megabytes into one node holds the page for a tenth of a
// second, and so does each change of it; a change rewrites the pieces it
// touches, and a new text goes in piece by piece, in slices. The text
// itself is read back from the payload when it is asked for.
'use strict';

const PreviewPayload = Object.freeze({
  // The Markdown shown, kept in the page's `payload` element; `pending()`
  // tells how many renderings are under way (the payload waits for them).
  // Returns text(), length(), expect(length) for a text that comes in
  // pieces, take(text, later) for a new text (in the payload now or, with
  // `later`, in slices), change(edit) for a change of it, and the
  // scheduler's task that puts the text into the payload.
  make({ payload, pending }) {
    let shown = '';
    let shownStale = false; // `shown` is older than the payload
    let shownChanges = [];
    let shownLength = 0;
    let payloadFill = null; // a new text on its way into the payload: {text, at}
    const payloadPiece = 64 * 1024;

    function shownText() {
      applyChanges();
      fillPayload(Infinity);
      if (shownStale) {
        shown = payload.textContent;
        shownStale = false;
      }
      return shown;
    }

    function applyChanges() {
      for (const change of shownChanges) {
        if (payloadFill === null) {
          changePayload(change);
          shownStale = true;
          continue;
        }
        const text = payloadFill.text;
        payloadFill.text = text.slice(0, change.start) + change.inserted + text.slice(change.start + change.removed);
        shown = payloadFill.text;
        if (change.start < payloadFill.at) {
          payload.replaceChildren();
          payloadFill.at = 0;
        }
      }
      shownChanges = [];
    }

    // The payload takes `text`, now or (`later`) piece by piece in slices.
    function setPayload(text, later) {
      shown = text;
      shownStale = false;
      payload.replaceChildren();
      payloadFill = { text: text, at: 0 };
      if (!later)
        fillPayload(Infinity);
    }

    // Goes on putting the new text into the payload until `deadline`; true
    // once it is all there.
    function fillPayload(deadline) {
      if (payloadFill === null)
        return true;
      const text = payloadFill.text;
      while (payloadFill.at < text.length && performance.now() < deadline) {
        payload.appendChild(document.createTextNode(text.slice(payloadFill.at, payloadFill.at + payloadPiece)));
        payloadFill.at += payloadPiece;
      }
      if (payloadFill.at < text.length)
        return false;
      payloadFill = null;
      return true;
    }

    // Applies `change` to the pieces of the payload it touches.
    function changePayload(change) {
      let node = payload.firstChild;
      let at = 0;
      while (node !== null && node.nextSibling !== null && at + node.length < change.start) {
        at += node.length;
        node = node.nextSibling;
      }
      if (node === null)
        node = payload.appendChild(document.createTextNode(''));
      let data = node.data;
      while (node.nextSibling !== null && at + data.length < change.start + change.removed) {
        data += node.nextSibling.data;
        node.nextSibling.remove();
      }
      const offset = change.start - at;
      const changed = data.slice(0, offset) + change.inserted + data.slice(offset + change.removed);
      if (changed.length <= 2 * payloadPiece) {
        node.data = changed;
        return;
      }
      // A long insertion goes in as pieces of its own: splitting them off one
      // node copies the rest of it each time.
      const pieces = [];
      for (let start = 0; start < changed.length; start += payloadPiece)
        pieces.push(document.createTextNode(changed.slice(start, start + payloadPiece)));
      node.replaceWith(...pieces);
    }

    // A text of `length` is on its way, in pieces.
    function expect(length) {
      shown = '';
      shownStale = false;
      shownChanges = [];
      shownLength = length;
    }

    function take(text, later) {
      shown = text;
      shownChanges = [];
      shownLength = shown.length;
      setPayload(shown, later);
    }

    // `removed` characters at `start` give way to `inserted`.
    function change(edit) {
      if (edit.removed || edit.inserted) {
        shownChanges.push({ start: edit.start, removed: edit.removed, inserted: edit.inserted });
        shownLength += edit.inserted.length - edit.removed;
      }
    }

    // The payload element takes the changes of the text.
    const task = { name: 'payload', step(turn) {
      if (pending() === 0 && (shownChanges.length || payloadFill !== null)) {
        // A long document's tree goes out in a turn of its own.
        if (turn.reported)
          return false;
        applyChanges();
        return fillPayload(turn.deadline);
      }
      return true;
    }, idle() { return shownChanges.length === 0 && payloadFill === null; } };

    return Object.freeze({ text: shownText, length: function () { return shownLength; }, expect: expect, take: take,
                           change: change, task: task });
  }
});
