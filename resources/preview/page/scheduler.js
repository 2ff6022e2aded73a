// The page's work, done in slices: a list of tasks that go on in turn within
// a slice of a few milliseconds, after which the browser draws a frame and
// takes the user's input. The page is settled once none is due and each task
// says it is idle.
'use strict';

const PreviewScheduler = Object.freeze({
  // A slice may hold the page for `sliceLength()` milliseconds, asked as it
  // starts; `meanwhile()` goes on after a slice that left nothing more due.
  // The tasks are given once every part of the page is made (`use(tasks)`).
  // Each does what it can before the slice's `deadline` (`step(turn)`) and
  // says whether the slice goes on to the next task (true), is spent and
  // another is due (false), or ends with nothing more due (null). Each says
  // whether it has nothing left that keeps the page from being settled
  // (`idle()`): the headings of blocks still waiting, the printing and the
  // copies waited for never do. Returns schedule() to ask for a slice,
  // scheduled() (one is due), work() (a slice now), settled() and use(tasks).
  make({ sliceLength, meanwhile }) {
    let tasks = [];
    let scheduled = false;
    const channel = new MessageChannel();
    channel.port1.onmessage = work;

    function schedule() {
      if (!scheduled) {
        scheduled = true;
        channel.port2.postMessage(null);
      }
    }

    // One slice of the page's work: the tasks in turn, until one is spent;
    // then, with nothing more due, what goes on meanwhile.
    function work() {
      scheduled = false;
      const turn = { deadline: performance.now() + sliceLength(), reported: false };
      for (const task of tasks) {
        const goesOn = task.step(turn);
        if (goesOn === false)
          schedule();
        if (goesOn !== true)
          return;
      }
      if (!scheduled)
        meanwhile();
    }

    // Whether the page has nothing left to do for what it was given: no
    // rendering under way, nothing near the part in view left to show, every
    // heading known and reported, every code block shown highlighted.
    function settled() {
      return !scheduled && tasks.every(function (task) { return task.idle(); });
    }

    function use(list) {
      tasks = list;
    }

    return Object.freeze({ schedule: schedule, scheduled: function () { return scheduled; }, work: work,
                           settled: settled, use: use });
  }
});
