// The reader's place in the preview page: the section in view, reported to
// the host as the reader scrolls, the button back to the top, and a reader at
// the end of the page kept there while the page below the part in view takes
// its own height.
'use strict';

const PreviewScrolling = Object.freeze({
  // Follows the reader over `content`, with the page's `backToTop` button;
  // `send(name, ...parameters)` reaches the host, `measure()` hears of each
  // change of the content's size, `still()` of a reader who has not scrolled
  // for a second (and again a second later while it answers false),
  // `moved()` of a drag of the scroll bar that ended or rests. Returns
  // how the page tells of its own moves: reportSectionSoon() once blocks were
  // shown in place of their stand (a jump lands among stands, which hold no
  // links), leaveEnd() once it takes the reader elsewhere, bringIntoView(
  // element, options) to take the reader to a hit or a heading, and
  // dragMoving().
  follow({ content, backToTop, send, measure, still, moved }) {
    let scrollSection;

    function scrollOffset() {
      return Math.max(document.body.scrollTop, document.documentElement.scrollTop);
    }

    // The first link whose top lies in the visible band names the section in
    // view; a change of it goes to the host. Only the blocks in view are
    // looked into, the first found by halving. (A block far from view is not
    // laid out: asking where a link in it stands would lay it out.)
    function reportSection() {
      backToTop.style.display = scrollOffset() > 20 ? 'block' : 'none';
      if (scrollSection === undefined)
        scrollSection = '';
      const height = window.innerHeight;
      const children = content.children;
      const first = PreviewScrolling.halve(children.length, function (index) {
        return children[index].getBoundingClientRect().bottom < 0;
      });
      for (let index = first; index < children.length; ++index) {
        const child = children[index];
        if (child.getBoundingClientRect().top > height)
          return;
        const links = child.nodeName === 'A' ? [child] : child.getElementsByTagName('a');
        for (const link of links) {
          const top = link.getBoundingClientRect().top;
          if (top > height)
            return;
          if (top < 0)
            continue;
          if (link.id !== scrollSection) {
            scrollSection = link.id;
            send('currentSection', link.id);
          }
          return;
        }
      }
    }

    // A reader at the end of the page (who jumped there, say) stays at its end
    // while the blocks there take their own height, which they do only once
    // they are seen, and while more of a long document comes in. So does one
    // who pressed End: the page glides there, and the end may move on before
    // it arrives. Going up lets go of it: the reader's wheel, keys or
    // scroll bar, or a hit or heading the page shows. The page moving the
    // reader up as it gets shorter (which it may do and grow again before a
    // scroll event tells) does not.
    let keptAtEnd = false;
    let lastScrollY = 0;
    let lastHeight = 0;
    let resized = false; // since the last scroll event
    function noteHeight() {
      const height = document.documentElement.scrollHeight;
      resized = resized || height !== lastHeight;
      lastHeight = height;
    }
    function isAtEnd() {
      return window.scrollY > 0 && window.scrollY + window.innerHeight >= document.documentElement.scrollHeight - 2;
    }
    function goToEnd() {
      window.scrollTo(window.scrollX, document.documentElement.scrollHeight);
    }
    function leaveEnd() {
      keptAtEnd = false;
    }

    // Takes the reader to `element` of the content, scrolled into view as
    // `options` say (see Element.scrollIntoView), away from the end. What
    // holds it is laid out whole for that: a block not seen yet stands at a
    // height of its own until it is (see preview.css), and one that scrolls in
    // itself (a code block, a wide table) scrolled to the element within that
    // height and, once it took its own, showed its top instead; a part of a
    // long code block is as wide as its block until it is seen, and the code
    // did not scroll sideways to an element far along its line.
    function bringIntoView(element, options) {
      leaveEnd();
      const held = [];
      for (let holder = element.parentElement; holder !== null && holder !== content; holder = holder.parentElement) {
        if (holder.style.contentVisibility === '' && getComputedStyle(holder).contentVisibility === 'auto')
          held.push(holder);
      }
      for (const holder of held)
        holder.style.contentVisibility = 'visible';
      element.scrollIntoView(options);
      // Seen once, each keeps the size it was laid out at.
      if (held.length) {
        window.requestAnimationFrame(function () {
          window.requestAnimationFrame(function () {
            for (const holder of held)
              holder.style.removeProperty('content-visibility');
          });
        });
      }
    }

    // Blocks laid out anew as they come into view change the content's
    // height once more in the frame the observer was told of a change; the
    // engine then tells of the change in the next frame, and raises an error
    // event that says so (at most one a frame). That is the observer's way,
    // not a fault of the page: it is not logged.
    window.addEventListener('error', function (event) {
      if (event.error == null && /^ResizeObserver loop /.test(event.message))
        event.preventDefault();
    });
    // Blocks that take their own height as they come into view move what
    // follows them without a scroll: the section in view is reported again.
    new ResizeObserver(function () {
      measure();
      noteHeight();
      if (keptAtEnd && !isAtEnd())
        goToEnd();
      reportSectionSoon();
    }).observe(content);
    window.addEventListener('keydown', function (event) {
      if (event.altKey)
        return;
      if (event.key === 'End')
        keptAtEnd = true;
      else if (event.key === 'Home' || event.key === 'PageUp' || event.key === 'ArrowUp' || (event.key === ' ' && event.shiftKey))
        leaveEnd();
    });
    window.addEventListener('wheel', function (event) {
      if (event.deltaY < 0)
        leaveEnd();
    }, { passive: true });
    // A drag of the scroll bar: until the pointer lets go, the page's height
    // under the pointer changes only while the pointer rests, so that the
    // thumb follows it and stays where it lets go. Blocks that took their
    // own height as they came into view, and runs shown in place of their
    // stand (which stands at a guess of their height), changed it at every
    // step: the thumb trailed the pointer and stopped well short. The blocks
    // shown are laid out whole meanwhile (preview.css), and the runs that
    // come near wait while the pointer moves.
    let dragging = false;
    let dragMoved = 0; // when the drag last scrolled the page
    const restMs = 150;
    window.addEventListener('pointerdown', function (event) {
      if (event.clientX < document.documentElement.clientWidth)
        return;
      leaveEnd();
      dragging = true;
      document.documentElement.classList.add('scroll-bar-dragged');
    });
    const dragEnds = function () {
      if (!dragging)
        return;
      dragging = false;
      document.documentElement.classList.remove('scroll-bar-dragged');
      moved();
    };
    window.addEventListener('pointerup', dragEnds, true);
    window.addEventListener('pointercancel', dragEnds, true);
    window.addEventListener('blur', dragEnds);
    let restTimer = 0;
    function dragScrolled() {
      dragMoved = performance.now();
      clearTimeout(restTimer);
      restTimer = setTimeout(moved, restMs);
    }

    // A report of the section in view, in the next frame: after a scroll, and
    // once blocks were shown in place of their stand (a jump lands among
    // stands, which hold no links).
    let sectionPending = false;
    function reportSectionSoon() {
      if (sectionPending)
        return;
      sectionPending = true;
      window.requestAnimationFrame(function () {
        sectionPending = false;
        reportSection();
      });
    }

    // A reader who has not scrolled for a second is still.
    const stillMs = 1000;
    let stillTimer = 0;
    function whenStill() {
      if (!still())
        stillTimer = setTimeout(whenStill, stillMs);
    }

    window.addEventListener('scroll', function () {
      if (dragging)
        dragScrolled();
      noteHeight();
      if (isAtEnd())
        keptAtEnd = true;
      else if (window.scrollY < lastScrollY && !resized)
        leaveEnd();
      else if (keptAtEnd)
        goToEnd();
      resized = false;
      lastScrollY = window.scrollY;
      reportSectionSoon();
      clearTimeout(stillTimer);
      stillTimer = setTimeout(whenStill, stillMs);
    });

    backToTop.addEventListener('click', function () {
      leaveEnd();
      window.scrollTo(0, 0);
    });

    return Object.freeze({
      reportSectionSoon: reportSectionSoon, leaveEnd: leaveEnd, bringIntoView: bringIntoView,
      // Whether the reader drags the scroll bar, the pointer moving.
      dragMoving() { return dragging && performance.now() - dragMoved < restMs; }
    });
  },

  // The first of `count` things that stand in the page from top to bottom
  // (the content's blocks) for which `above(index)` is false, found by
  // halving; `count` when there is none. Asking where each stands would take
  // long on a page that shows thousands.
  halve(count, above) {
    let low = 0;
    let high = count;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (above(middle))
        low = middle + 1;
      else
        high = middle;
    }
    return low;
  }
});
