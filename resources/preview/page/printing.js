// Printing the preview page: a printed page shows every block, and a page the
// host prints once it is ready holds the whole document as the reader sees
// it, every block shown and its code highlighted.
'use strict';

const PreviewPrinting = Object.freeze({
  // Printing for a page that shows every block with `showAll()`, calls back
  // once every block is shown through `whenAllShown(callback)` (and shows
  // only those near the view again with `stopShowingAll()`), tells with
  // `busy()` whether it still has blocks to show or code to highlight, and
  // lets the blocks far from view wait again with `printed()` once the page
  // is printed. Returns whenReady(callback), which calls back once the page
  // is ready to print, cancel() (the prints waiting are called off),
  // underway() (from then, or from the start of a print, until the print is
  // over: the page is to stay as it is printed), and the scheduler's task
  // that serves those callbacks.
  make({ showAll, whenAllShown, stopShowingAll, busy, printed }) {
    // Callbacks waiting for every block to be shown and its code highlighted.
    let waiters = [];
    let underway = false;

    function whenReady(callback) {
      underway = true;
      waiters.push(callback);
      whenAllShown(function () {});
    }

    function finishWaiters() {
      if (!waiters.length || busy())
        return;
      const called = waiters;
      waiters = [];
      called.forEach(function (callback) { callback(); });
    }

    window.addEventListener('beforeprint', function () {
      underway = true;
      showAll();
    });
    window.addEventListener('afterprint', function () {
      if (!waiters.length) {
        underway = false;
        printed();
      }
    });

    const task = { name: 'waiting to print', step() {
      finishWaiters();
      return true;
    }, idle() { return true; } };

    // The prints waiting for the page are called off: the blocks far from
    // view wait again, as after a print.
    function cancel() {
      if (!waiters.length)
        return;
      waiters = [];
      underway = false;
      stopShowingAll();
      printed();
    }

    return Object.freeze({ whenReady: whenReady, cancel: cancel, underway: function () { return underway; }, task: task });
  }
});
