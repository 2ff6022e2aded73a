// The renderer's messages on their way to the page: cut to a size the page
// takes in one piece of work, gathered in lists, and each list sent once the
// page has taken the one before.
'use strict';

// How much HTML one message carries at most: the page takes each message in
// one piece of work, which a long document's blocks would hold up too long.
// Messages go in lists of up to listLength.
const messageLength = 64 * 1024;
const listLength = 256 * 1024;

// A message whose blocks carry more HTML as several in a row: the first
// replaces what the message replaces, the others add to it.
function partsOf(message) {
  const made = [];
  let from = message.from;
  let to = message.to;
  let start = 0;
  do {
    let end = start;
    for (let length = 0; end < message.blocks.length && (end === start || length + message.blocks[end].html.length <= messageLength); ++end)
      length += message.blocks[end].html.length;
    // Only the last part of a first screen says so: the page shows the
    // screen once it has all of it.
    made.push({ id: message.id, from: from, to: to, blocks: message.blocks.slice(start, end), done: false,
                screen: message.screen && end === message.blocks.length,
                more: end < message.blocks.length || message.more === true });
    from += end - start;
    to = from;
    start = end;
  } while (start < message.blocks.length);
  return made;
}

// Messages made and not sent yet. The page takes one list of them at a time
// and says when it has ("taken"); a list goes while the page has at most one
// other it has not taken, which it goes on with while the worker hears of it
// and sends the next. Sent all at once, a long document's messages would wait
// in the page's queue ahead of everything else it has to do (a timer, a
// scroll), holding it up for as long as it takes to apply them all.
const outbox = [];
const outboxSizes = []; // the HTML each message in the outbox carries
let outboxHtml = 0;     // and all of them together
let unanswered = 0; // lists out that the page has not taken yet
const listsOut = 2;
let sentAt = 0;
// A request that is lexed for long cannot hear the page take a list until it
// is done: one more list goes each second meanwhile, so that the page knows
// it is still at work.
const stillWorkingMs = 1000;

// The messages waiting go together, as many as make up no more HTML than one
// list carries (many small ones, such as those of the blocks that name a
// label, would each wait for the page's turn).
function sendNext() {
  if (!outbox.length || (unanswered >= listsOut && performance.now() - sentAt < stillWorkingMs))
    return;
  let count = 0;
  let length = 0;
  for (; count < outbox.length; ++count) {
    if (count > 0 && length + outboxSizes[count] > listLength)
      break;
    length += outboxSizes[count];
  }
  ++unanswered;
  sentAt = performance.now();
  outboxSizes.splice(0, count);
  outboxHtml -= length;
  postMessage(outbox.splice(0, count).map(MarvolinProtocol.pack));
}

// The page has taken a list.
function taken() {
  unanswered = Math.max(0, unanswered - 1);
  sendNext();
}

// Sends the messages waiting to a page that has nothing left to take.
function sendToIdlePage() {
  if (unanswered === 0)
    sendNext();
}

function totalHtml(message) {
  if (message.patch)
    return message.patch.html.length;
  return (message.blocks || []).reduce(function (sum, block) { return sum + block.html.length; }, 0);
}

// The messages of a request go out once it is answered, or as soon as they
// fill a list or the first of them has waited a little (a first screen at
// once, before the rest is lexed), and then each list once the page has taken
// the one before; a message that changes nothing ends the request. A small
// edit's blocks and its end thus reach the page together, and a long
// request's messages keep coming while it is lexed (the page's time limit
// counts from the last message it had).
const holdMs = 50;
let waitingSince = 0;

function post(message) {
  if (!outbox.length)
    waitingSince = performance.now();
  for (const part of message.blocks && !message.done && !message.patch ? partsOf(message) : [message]) {
    const size = totalHtml(part);
    outbox.push(part);
    outboxSizes.push(size);
    outboxHtml += size;
  }
  // The first part of a long change goes at once to a page with nothing
  // left to take: it has nothing to wait with it for.
  if (message.screen || message.done || message.error !== undefined || performance.now() - waitingSince >= holdMs
      || outboxHtml >= listLength || (message.more === true && unanswered === 0))
    sendNext();
}
