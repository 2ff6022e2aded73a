// The page's highlighters: workers of highlight-worker.js that highlight code
// blocks away from the page's own thread, as many at once as the machine has
// cores to spare. Each code block, known by its classes and text (its key),
// is highlighted once, for the page and for the copies alike, and the result
// kept; code shown comes first, then code an act waits for, then code
// highlighted ahead.
//
// Guessing the language of a block tries every grammar over its whole text:
// a block of megabytes takes a minute of one core. A long block's guessing is
// shared out in jobs of a few grammars each, which the highlighters take in
// turn with the other jobs (so that code shown meanwhile waits for a job, not
// for the block), and one highlighter then highlights the block with the
// grammar chosen (see highlight-worker.js). The block comes out as highlight.js
// would make it in one go.
'use strict';

const PreviewHighlighter = Object.freeze({
  // Priorities, the most pressing first.
  shown: 0,
  awaited: 1,
  ahead: 2,

  // Highlighters made by `start()` (a worker of highlight-worker.js, or what
  // acts as one), `most` at once. Returns lookup(key), want(key, classes,
  // text, priority, callback, wanted) and working().
  make({ start, most }) {
    // How long a highlighter with nothing to do is kept: a second, or half a
    // minute once it has every grammar (which takes it up to a second to load
    // and make ready again, for code whose language it guesses).
    const restMs = 1000;
    const fullRestMs = 30000;
    // A block whose language is guessed is shared out from this length on,
    // in jobs that each take about `measureLength` of text through the
    // grammars (its length times the grammars a job tries): a few tenths of
    // a second.
    const splitLength = 8 * 1024;
    const measureLength = 2 * 1024 * 1024;
    // How many results are kept for code that comes again.
    const keep = 4096;

    const highlightSpan = /<span class="[\w\- .]*">|<\/span>/g;

    function madeByHighlighter(html) {
      return typeof html === 'string' && !html.replace(highlightSpan, '').includes('<');
    }

    // Results by key: {html, classes, ends, cuts}, or null for code that is
    // not highlighted.
    const known = new Map();
    // Requests by key: {key, classes, text, priority, callbacks, wanted, jobs,
    // done, and while guessing is shared out: languages, relevance, left,
    // textId}.
    const asked = new Map();
    // Jobs by priority, each {request, kind ('block', 'measure', 'finish'),
    // from, languages, sent, id}, taken from the front by an index.
    const queues = [[], [], []];
    const heads = [0, 0, 0];
    // The highlighters: {worker, job, texts (the ids of the texts it holds),
    // full (it has every grammar), keeps (it rests the longer), rest}.
    const pool = [];
    let nextId = 0;
    let nextTextId = 0;

    function lookup(key) {
      return known.get(key);
    }

    // Calls `callback(result)` once the code of `key` is highlighted (null:
    // it is not to be), as long as `wanted()` says the code is still wanted
    // (an edit takes code out, and guessing the language of a long block
    // costs seconds): once no one wants it, its request goes, and its
    // callbacks are called with undefined. A request asked again with a more
    // pressing priority takes that priority.
    function want(key, classes, text, priority, callback, wanted) {
      let request = asked.get(key);
      if (request === undefined) {
        request = { key: key, classes: classes, text: text, priority: priority, callbacks: [], wanted: [], jobs: [],
                    done: false };
        asked.set(key, request);
        queue(request, { kind: 'block' }, false);
      } else if (priority < request.priority) {
        request.priority = priority;
        for (const job of request.jobs) {
          if (!job.sent)
            queues[priority].push(job);
        }
      }
      request.callbacks.push(callback);
      request.wanted.push(wanted);
      pump();
    }

    function queue(request, job, first) {
      job.request = request;
      job.sent = false;
      request.jobs.push(job);
      const list = queues[request.priority];
      if (first)
        list.splice(heads[request.priority], 0, job);
      else
        list.push(job);
    }

    // The next job, left at the front of its queue: jobs sent already, of a
    // request done, or queued again with a more pressing priority, go, and so
    // do the requests no one wants any more.
    function nextJob() {
      for (let priority = 0; priority < queues.length; ++priority) {
        const list = queues[priority];
        while (heads[priority] < list.length) {
          const job = list[heads[priority]];
          if (!job.sent && !job.request.done && job.request.priority === priority) {
            if (job.request.wanted.some(function (wanted) { return wanted(); }))
              return { job: job, priority: priority };
            done(job.request, undefined);
          }
          ++heads[priority];
        }
        list.length = 0;
        heads[priority] = 0;
      }
      return null;
    }

    // Sends jobs to the highlighters that have none, starting more while
    // there are jobs left and room.
    function pump() {
      for (let next = nextJob(); next !== null; next = nextJob()) {
        const textId = next.job.request.textId;
        let pooled = null;
        for (const candidate of pool) {
          if (candidate.job === null && (pooled === null || candidate.texts.has(textId)))
            pooled = candidate;
        }
        if (pooled === null) {
          if (pool.length >= most)
            return;
          pooled = startPooled();
        }
        ++heads[next.priority];
        send(pooled, next.job);
      }
    }

    function send(pooled, job) {
      job.sent = true;
      job.id = ++nextId;
      pooled.job = job;
      clearTimeout(pooled.rest);
      const request = job.request;
      if (job.kind === 'block') {
        pooled.worker.postMessage({ id: job.id, classes: request.classes, text: request.text,
                                    later: most > 1 && request.text.length >= splitLength });
      } else if (job.kind === 'measure') {
        const message = { id: job.id, textId: request.textId, languages: job.languages };
        if (!pooled.texts.has(request.textId)) {
          message.text = request.text;
          pooled.texts.add(request.textId);
        }
        pooled.worker.postMessage(message);
      } else {
        pooled.worker.postMessage({ id: job.id, classes: request.classes, text: request.text,
                                    languages: request.languages, relevance: request.relevance });
      }
    }

    function startPooled() {
      const pooled = { worker: start(), job: null, texts: new Set(), full: false, keeps: false, rest: 0 };
      pooled.worker.onmessage = function (event) { answered(pooled, event.data); };
      // Without it, its job's code stays as it is.
      pooled.worker.onerror = function (event) {
        event.preventDefault?.();
        const job = pooled.job;
        end(pooled);
        if (job !== null)
          done(job.request, null);
        pump();
      };
      pool.push(pooled);
      return pooled;
    }

    function end(pooled) {
      clearTimeout(pooled.rest);
      pooled.worker.terminate();
      pooled.job = null;
      const at = pool.indexOf(pooled);
      if (at >= 0)
        pool.splice(at, 1);
    }

    // A highlighter that has had nothing to do for a while is ended, and with
    // it its grammars and what guessing left behind (megabytes the engine
    // would give back only some seconds later); code that comes after starts
    // a new one. Of those with every grammar, one is kept the longer while
    // (`keeps`), for the code typed next.
    function rest(pooled) {
      clearTimeout(pooled.rest);
      pooled.keeps = pooled.full && !pool.some(function (other) { return other !== pooled && other.keeps; });
      pooled.rest = setTimeout(function () {
        if (pooled.job === null)
          end(pooled);
      }, pooled.keeps ? fullRestMs : restMs);
    }

    function answered(pooled, reply) {
      const job = pooled.job;
      pooled.job = null;
      if (reply?.all === true)
        pooled.full = true;
      if (job !== null && reply?.id === job.id && !job.request.done)
        take(job, reply);
      pump();
      if (pooled.job === null && pool.includes(pooled))
        rest(pooled);
    }

    function take(job, reply) {
      const request = job.request;
      if (job.kind === 'block' && reply.guess === true && Array.isArray(reply.languages)) {
        share(request, reply.languages.map(String));
      } else if (job.kind === 'measure') {
        if (!Array.isArray(reply.relevance) || reply.relevance.length !== job.languages.length) {
          done(request, null);
          return;
        }
        reply.relevance.forEach(function (value, index) { request.relevance[job.from + index] = value; });
        if (--request.left === 0)
          queue(request, { kind: 'finish' }, true);
      } else {
        done(request, resultOf(reply));
      }
    }

    // Shares the guessing of a block's language out among jobs of a few
    // grammars each, queued first among those of its priority.
    function share(request, languages) {
      request.languages = languages;
      request.relevance = new Array(languages.length).fill(null);
      request.textId = ++nextTextId;
      const step = Math.max(1, Math.floor(measureLength / Math.max(1, request.text.length)));
      const jobs = [];
      for (let from = 0; from < languages.length; from += step)
        jobs.push({ kind: 'measure', from: from, languages: languages.slice(from, from + step) });
      request.left = jobs.length;
      if (jobs.length === 0) {
        queue(request, { kind: 'finish' }, true);
        return;
      }
      for (const job of jobs.reverse())
        queue(request, job, true);
    }

    function resultOf(reply) {
      if (!madeByHighlighter(reply.html) || !Array.isArray(reply.classes))
        return null;
      return { html: reply.html, classes: reply.classes.map(String), ends: numbers(reply.ends), cuts: numbers(reply.cuts) };
    }

    function numbers(list) {
      return ArrayBuffer.isView(list) && list.length > 0 ? list : null;
    }

    function done(request, result) {
      request.done = true;
      asked.delete(request.key);
      if (result !== undefined) {
        if (known.size >= keep)
          known.delete(known.keys().next().value);
        known.set(request.key, result);
      }
      if (request.textId !== undefined) {
        for (const pooled of pool) {
          if (pooled.texts.delete(request.textId))
            pooled.worker.postMessage({ forget: request.textId });
        }
      }
      for (const callback of request.callbacks)
        callback(result);
    }

    // Whether some code is still to be highlighted.
    function working() {
      return asked.size > 0;
    }

    return Object.freeze({ lookup: lookup, want: want, working: working });
  }
});
