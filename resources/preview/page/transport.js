// The page's rendering: the text the host sends, passed on to the render
// worker (render-worker.js), whose lists of messages come back to the inbox
// and are applied in slices; the time limit of a rendering, and what the page
// shows when the renderer fails.
'use strict';

const PreviewTransport = Object.freeze({
  // Renders into the page's `content` by a worker that runs the script at
  // `address`, once the `purifier` (DOMPurify) is there; the worker marks the
  // code blocks it makes with the attribute `codeMark` and its headings with
  // `headingMark`. The text is kept by `markdown` (page/payload.js); the
  // worker's messages change `pageBlocks`, which wait and are shown in the
  // `heightMap`, the first screen within `sliceMs`, and the `headingTree` is
  // reported; a failure clears the `highlighting` queue. A list that comes
  // when no slice of the `scheduler`'s is due is applied at once;
  // `send(name, ...parameters)` reaches the host. Returns what the page asks
  // of it (see the object at the end), with the scheduler's tasks that apply
  // the worker's messages and report the heading trees owed.
  make({ content, address, purifier, codeMark, headingMark, sliceMs, markdown, pageBlocks, heightMap, headingTree,
         highlighting, scheduler, send }) {
    let worker = null;
    let workerStarted = false; // the worker has loaded its library; its time limit runs from then
    let workerHasText = false;
    let nextRequest = 0;
    let pending = 0;         // requests the worker has not finished
    let editing = false;     // the last request is an edit (applied in longer slices until it is done)
    let limitTimer = 0;
    let failed = false;
    let reportsOwed = 0;     // one heading tree for each rendering the worker finished
    let treeSent = false;    // the page has sent a heading tree of its text (a first screen's, or the whole)

    function showLibraryFailure() {
      stopWorker();
      showFailure();
      headingTree.report(true);
    }

    function forgetBlocks() {
      headingTree.changed();
      heightMap.forget();
      pageBlocks.forget();
      headingTree.forgetQueue();
    }

    function showFailure() {
      const alert = document.createElement('div');
      alert.className = 'alert alert-danger';
      alert.textContent = 'Critical security library failed to process contents securely.';
      forgetBlocks();
      content.replaceChildren(alert);
    }

    // Stops the renderer and shows the text as it is.
    function showPlain() {
      stopWorker();
      failed = true;
      forgetBlocks();
      highlighting.clearQueue();
      const note = document.createElement('div');
      note.className = 'alert alert-warning';
      note.textContent = 'This document could not be rendered; it is shown as plain text.';
      const text = document.createElement('pre');
      text.style.whiteSpace = 'pre-wrap';
      text.textContent = markdown.text();
      content.replaceChildren(note, text);
      headingTree.report(true);
    }

    function stopWorker() {
      worker?.terminate();
      worker = null;
      workerStarted = false;
      workerHasText = false;
      pending = 0;
      reportsOwed = 0;
      inbox = [];
      inboxNext = 0;
      inboxEnds = [];
      clearTimeout(limitTimer);
    }

    // A few seconds, and more for a longer text: a document that takes longer
    // is one the renderer cannot finish (the time some constructs take grows
    // with the square of their length). The clock starts once the worker has
    // started: loading it takes its own while on a busy machine, whatever the
    // text.
    function timeLimit() {
      return 5000 + markdown.length() / 100;
    }

    function armLimit() {
      clearTimeout(limitTimer);
      if (pending > 0 && workerStarted)
        limitTimer = setTimeout(showPlain, timeLimit());
    }

    function startWorker() {
      worker = new Worker(address);
      worker.onmessage = function (event) { receivedList(event.data); };
      worker.onerror = function (event) { event.preventDefault(); showPlain(); };
      worker.postMessage({ kind: MarvolinProtocol.requests.setup, codeMark: codeMark, headingMark: headingMark });
    }

    function request(message) {
      if (!purifier) {
        showLibraryFailure();
        return;
      }
      if (!worker)
        startWorker();
      message.id = ++nextRequest;
      editing = message.kind === MarvolinProtocol.requests.edit;
      ++pending;
      worker.postMessage(message);
      armLimit();
    }

    function renderText() {
      request({ kind: MarvolinProtocol.requests.text, text: markdown.text() });
      workerHasText = true;
    }

    // The worker's messages come in lists (but the first, which says it has
    // started). The page applies them in slices, message by message, and once
    // it has applied a list, the one after the next may come: the next waits
    // in the inbox meanwhile, so that the page goes on with it at once. A small
    // edit's list is applied, shown and its heading tree sent in the turn it
    // comes; one that comes while a slice is due waits for that slice (each
    // list a slice of its own on top of those would keep the page's timers
    // and frames waiting).
    let inbox = [];
    let inboxNext = 0;
    let inboxEnds = []; // where each list in the inbox ends, to be answered once applied

    function receivedList(list) {
      if (!Array.isArray(list)) {
        received(list);
        return;
      }
      inboxEnds = inboxEnds.map(function (end) { return end - inboxNext; });
      inbox = inboxNext < inbox.length ? inbox.slice(inboxNext).concat(list) : list;
      inboxNext = 0;
      inboxEnds.push(inbox.length);
      if (!scheduler.scheduled())
        scheduler.work();
    }

    // Applies the messages of the list in `inbox` until `deadline`; true once
    // it has all. The page is laid out once for the messages of a slice, not
    // once for each: the width before, the runs near the part in view after.
    function applyInbox(deadline) {
      if (inboxNext >= inbox.length)
        return true;
      const from = worker;
      heightMap.measureUnlessRead();
      while (inboxNext < inbox.length && worker === from) {
        received(inbox[inboxNext++]);
        for (; worker === from && inboxEnds.length && inboxEnds[0] <= inboxNext; inboxEnds.shift())
          worker.postMessage({ kind: MarvolinProtocol.requests.taken });
        if (performance.now() >= deadline)
          break;
      }
      if (worker === from && inboxNext < inbox.length)
        return false;
      inboxEnds = [];
      inbox = [];
      inboxNext = 0;
      return true;
    }

    // What is to be shown at once shows at once (a first screen, or a small
    // edit); the rest follows in slices.
    function showNow() {
      heightMap.queueNearIfAsked();
      heightMap.showSoon(performance.now() + sliceMs);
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
      pageBlocks.apply(message);
      // A short document, rendered whole into the empty page, goes out with
      // its headings as a long document's first screen does: its tree does
      // not wait until every block of it is shown.
      const first = !treeSent && (message.screen || message.done);
      if (message.done) {
        --pending;
        if (!first)
          ++reportsOwed;
        heightMap.askNear();
      }
      armLimit();
      if (first) {
        treeSent = true;
        showNow();
        headingTree.learn(Infinity);
        headingTree.report(message.done === true);
      }
    }

    // The text from the host: whole, or in pieces (see marvolinPreview.update
    // in preview.js), or changed by an edit.
    let incoming = null; // a text still coming in pieces: {pieces, received, length, stale}
    let textCame = false; // the page has had a text from the host

    function update(options) {
      textCame = true;
      if (options.length > options.content.length && purifier) {
        incoming = { pieces: [options.content], received: options.content.length, length: options.length, stale: false };
        markdown.expect(options.length);
        if (!worker)
          startWorker();
        editing = false;
        worker.postMessage({ kind: MarvolinProtocol.requests.start, text: options.content, id: ++nextRequest });
        send('moreText', options.content.length, options.length);
        return;
      }
      incoming = null;
      markdown.take(options.content, false);
      renderText();
    }

    function append(options) {
      if (!incoming || options.from !== incoming.received)
        return;
      incoming.pieces.push(options.content);
      incoming.received += options.content.length;
      const length = incoming.received;
      if (length < incoming.length) {
        worker?.postMessage({ kind: MarvolinProtocol.requests.more, text: options.content });
        send('moreText', length, incoming.length);
        return;
      }
      const stale = incoming.stale;
      const text = incoming.pieces.join('');
      incoming = null;
      if (failed || !worker) {
        markdown.take(text, false);
        renderText();
      } else {
        // The payload element takes the text once the page has nothing more
        // pressing to do.
        markdown.take(text, true);
        request({ kind: MarvolinProtocol.requests.last, text: options.content });
        workerHasText = true;
      }
      // A change made while the text came applies to a text the page did not
      // have yet: the host sends the whole text it holds now.
      if (stale)
        send('needText', markdown.length());
    }

    function edit(options) {
      if (incoming) {
        incoming.stale = true;
        return;
      }
      if (markdown.length() !== options.length) {
        send('needText', markdown.length());
        return;
      }
      markdown.change(options);
      if (failed || !workerHasText) {
        renderText();
      } else {
        request({ kind: MarvolinProtocol.requests.edit, start: options.start, removed: options.removed, inserted: options.inserted });
      }
    }

    // Whether the host's text has come, and no rendering is under way and no
    // text on its way.
    function idle() {
      return textCame && incoming === null && pending === 0 && inbox.length === 0;
    }

    // One more heading tree to report (the blocks were shown anew).
    function oweReport() {
      ++reportsOwed;
    }

    // The worker's messages, applied; then the runs near the part in view
    // are queued.
    const messagesTask = { name: 'messages', step(turn) {
      const applied = applyInbox(turn.deadline);
      if (applied)
        heightMap.queueNearIfAsked();
      return applied;
    }, idle: idle };

    // A long document's tree takes a while to gather and send: it waits for
    // a turn of its own when this one is spent.
    const reportsTask = { name: 'heading trees', step(turn) {
      if (reportsOwed > 0 && performance.now() >= turn.deadline)
        return false;
      turn.reported = reportsOwed > 0;
      for (; reportsOwed > 0; --reportsOwed)
        headingTree.report(true);
      return true;
    }, idle() { return reportsOwed === 0; } };

    return Object.freeze({
      pending: function () { return pending; }, failed: function () { return failed; },
      editing: function () { return editing && pending > 0; },
      idle: idle,
      textComing: function () { return incoming !== null; }, start: startWorker, showFailure: showFailure,
      render: renderText, update: update, append: append, edit: edit, oweReport: oweReport,
      messagesTask: messagesTask, reportsTask: reportsTask
    });
  }
});
