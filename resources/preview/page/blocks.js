// The blocks of the preview page, one per top-level token of the Markdown,
// as the worker's messages change them, and the units they are joined into.
//
// A shown block has its nodes in the content element; a waiting one belongs
// to a run (see page/heightmap.js) and may hold its nodes already cleaned.
// The heading tree keeps the entries of the block's headings, made once, so
// that an edit of a long document does not read every heading again (see
// page/headings.js). A block whose raw HTML leaves an element open
// (`opens`) takes the blocks after it in, as the element does, until the HTML
// is back where it began: they are cleaned and shown together as one unit,
// and belong to its first block (its `members`, each with the first as its
// `lead`; see joinUnits). A unit still open at the end of the document
// (`endsOpen`) takes in what comes after it once it comes. Should the blocks
// fail to come out one by one all the same, the whole document is cleaned
// and shown in one piece (see page/heightmap.js). The fields of a block, by
// their role: see pageBlock().
//
// This module writes what the worker sent of a block and its unit, which the
// others read. The block's slots of other concerns are written by their
// modules alone, and reached through them: where it stands (heightmap.js),
// its headings and ids (headings.js), its copy (copies.js); a search's hits
// are the search's (search.js).
'use strict';

const PreviewBlocks = Object.freeze({
  // The blocks of the page's `content`, which holds the `spinner` until the
  // first blocks come. A unit is `unitLength` long at most, each block
  // counting for its HTML and `blockLength` more (see unitLengthOf); a change of
  // at most `batchLength` of HTML made while the whole document is shown in
  // one piece, or into an empty page, is shown at once. Blocks are read by
  // the `reader` (page/reader.js), wait and are shown in the `heightMap`,
  // tell the `headingTree` of their headings, the `copying` of their copies
  // (page/copies.js) and the `finder` that the text changed. `none` is the
  // page's shared empty list. Returns the list of blocks (`list()`),
  // apply(message) for each message of the worker, forget() and
  // totalLength(list).
  make({ content, spinner, unitLength, blockLength, batchLength, reader, heightMap, headingTree, copying, finder,
         none }) {
    const { eachStandsAlone, readerFor, readUnit } = reader;

    // The rendered blocks, in the order of the worker's list.
    let blocks = [];

    // Applies one message of the worker: the blocks from..to give way to the
    // new ones, shown once they are near the part in view (which the page looks
    // for once it has applied the list of messages they came in: see
    // heightMap.askNear). An edit far from the part in view shows nothing yet.
    function applyBlocks(message) {
      if (message.from === message.to && message.html.length === 0) {
        // An empty document shows nothing at all, not the loading state.
        if (message.done && content.firstChild === spinner)
          heightMap.showAllBlocks();
        return;
      }
      // The hits of a search follow the new text.
      finder.textChanged();
      if (extendOpenUnit(message)) {
        heightMap.askNear();
        return;
      }
      // A change inside a joined unit takes the whole unit: its blocks before
      // and after the change come again, and are joined anew with the new ones.
      let from = message.from;
      let to = message.to;
      if (from > 0) {
        const before = blocks[from - 1];
        const lead = unitOf(before);
        if (lastOf(lead) !== before || lead.endsOpen)
          from -= before === lead ? 1 : lead.members.indexOf(before) + 2;
      }
      // A long change comes in parts, each going on where the one before
      // ended (`more`): what follows the change is joined anew once, with the
      // last part, not once a part. Until then the rest of a unit the change
      // cut into waits out of the page.
      const goesOn = message.more === true;
      if (to < blocks.length && blocks[to].lead !== null) {
        const members = blocks[to].lead.members;
        const end = to + members.length - members.indexOf(blocks[to]);
        if (goesOn)
          heightMap.removeBlocks(blocks.slice(to, end));
        else
          to = end;
      }
      const list = blocks.slice(from, message.from).map(again)
        .concat(newBlocks(message), blocks.slice(message.to, to).map(again));
      // A unit left open at the end of the change takes in the units after it,
      // as far as one unit may reach: past that, the units after it stay as
      // they were. (Joined anew, a document whose elements stay open beyond
      // that would have its units cut elsewhere, each leaving the next open,
      // to its end.)
      let open = joinUnits(list, null);
      for (let taken = 0; open !== null && !goesOn && to < blocks.length && taken < unitLength;) {
        const next = [];
        while (to < blocks.length && taken < unitLength) {
          const unit = [blocks[to]].concat(blocks[to].members).map(again);
          to += unit.length;
          taken += unitLengthOf(unit);
          next.push(...unit);
        }
        list.push(...next);
        open = joinUnits(next, open);
      }
      if (open !== null)
        leaveOpen(open, goesOn || to === blocks.length);
      const removed = blocks.slice(from, to);
      headingTree.mayChange(removed, list);
      heightMap.removeBlocks(removed);
      replaceBlocks(from, to, list);
      if (heightMap.whole() || content.firstChild === spinner) {
        heightMap.showAllBlocks();
        if (totalLength(list) <= batchLength)
          heightMap.queueAllRuns();
        heightMap.askNear();
        return;
      }
      addWaiting(list, from + list.length);
      heightMap.askNear();
    }

    // The unit `open`, cut short where the blocks joined into it end; one still
    // open at the end of the document (`atEnd`) goes on with the blocks that
    // come after it, read on in the same reader.
    function leaveOpen(open, atEnd) {
      open.lead.cut = true;
      open.lead.endsOpen = atEnd;
      if (atEnd)
        reader.keep(open.reader);
    }

    // Blocks of `list`, just put in `blocks` before `end`, wait in the page in
    // runs, their headings to be learnt.
    function addWaiting(list, end) {
      for (const block of list)
        headingTree.learnLater(block);
      const before = heightMap.anchorAt(end);
      const fragment = document.createDocumentFragment();
      fragment.append(...heightMap.standsFor(list));
      content.insertBefore(fragment, before);
    }

    // A message that only adds blocks right after a unit still open (the next
    // list of a long document, the next part of a long change) goes on with
    // that unit where it waits in its run: taken in anew, a unit of tens of
    // kilobytes would be made again, block by block, for each message, which
    // on a document whose units stay open to their greatest length doubles
    // what the page makes of it. A unit that is shown, or about to be, is
    // taken in anew as any other.
    function extendOpenUnit(message) {
      const from = message.from;
      if (from === 0 || message.to !== from || heightMap.whole() || content.firstChild === spinner
          || !(message.more === true || from === blocks.length))
        return false;
      const last = blocks[from - 1];
      const lead = unitOf(last);
      if (!lead.endsOpen || lastOf(lead) !== last || !heightMap.waitsAtRunEnd(lead, last))
        return false;
      const unit = [lead].concat(lead.members);
      const list = newBlocks(message);
      headingTree.mayChange(unit, unit.concat(list));
      heightMap.cleanAnew(unit);
      copying.dropCopy(lead);
      copying.changedFrom(0);
      lead.cut = false;
      lead.endsOpen = false;
      // The unit is read on from where it would be, taken in anew: in steps
      // of readLength from its first block (see joinUnits).
      let length = lengthOf(lead);
      let reach = 0;
      for (let index = 1; ;) {
        reach = Math.min(unitLength, length + readLength);
        while (index < unit.length && length < reach)
          length += lengthOf(unit[index++]);
        if (index >= unit.length) {
          if (length >= reach)
            reach = Math.min(unitLength, length + readLength);
          break;
        }
      }
      const open = joinUnits(list, { lead: lead, blocks: unit, length: length, reach: reach, headings: null,
                                     reader: readerFor(lead) });
      if (open !== null)
        leaveOpen(open, true);
      let members = 0;
      while (members < list.length && list[members].lead === lead)
        ++members;
      heightMap.extendRunOf(lead, list, members);
      headingTree.learnLater(lead);
      replaceBlocks(from, from, list);
      addWaiting(list.slice(members), from + list.length);
      return true;
    }

    // blocks.splice(from, to - from, ...list), without copying a long
    // document's list for each of the many small messages of one list, nor
    // spreading a long list.
    function replaceBlocks(from, to, list) {
      copying.changedFrom(from);
      if (to === blocks.length) {
        blocks.length = from;
        for (const block of list)
          blocks.push(block);
      } else if (list.length === to - from) {
        for (let index = 0; index < list.length; ++index)
          blocks[from + index] = list[index];
      } else if (list.length > 8192) {
        blocks = blocks.slice(0, from).concat(list, blocks.slice(to));
      } else {
        blocks.splice(from, to - from, ...list);
      }
    }

    // A block of the page, its fields by their role:
    //   what the worker sent   html, rawHtml, named (it holds a heading, or raw
    //                          HTML that may give an element an id), kind,
    //                          lines, characters
    //   its unit               opens, members, lead, cut, endsOpen, and for a lead
    //                          its joined HTML (`unit`, see page/copies.js)
    //   where it stands        nodes (shown), run and cleaned (waiting), gone
    //                          (taken out of the page): see page/heightmap.js,
    //                          which alone writes them
    //   its named elements     headings (its headings' entries, and those of
    //                          the other elements with an id), checked,
    //                          givenIds (the ids the tree gave them): see
    //                          page/headings.js, which alone writes them
    //   the whole document     copy (a lead's, or a block's alone: see
    //                          page/copies.js, which alone writes it and
    //                          `unit`)
    function pageBlock(html, rawHtml, named, kind, lines, characters, opens) {
      return {
        html: html, rawHtml: rawHtml, named: named, kind: kind, lines: lines, characters: characters,
        opens: opens, members: none, lead: null, cut: false, endsOpen: false, nodes: none,
        headings: headingTree.knownAtFirst(html, rawHtml, named, kind), run: null,
        cleaned: null, gone: false, checked: false, givenIds: undefined, copy: null, unit: null
      };
    }

    // The blocks of the worker's `message`. Whether one with raw HTML leaves an
    // element open is asked once it matters (see opensAt).
    function newBlocks(message) {
      return MarvolinProtocol.unpack(message, function (html, rawHtml, named, kind, lines, characters) {
        return pageBlock(html, rawHtml, named, kind, lines, characters, rawHtml ? undefined : false);
      });
    }

    // Whether the block at `at` in `list` leaves an element open. Most blocks
    // with raw HTML are taken into a unit before it matters whether they do:
    // it is asked of the next few in `list` at once (few: once one does, those
    // after it that the unit takes in were asked for nothing).
    function opensAt(list, at) {
      if (list[at].opens === undefined) {
        const asked = [];
        for (let index = at; index < list.length && asked.length < 16; ++index) {
          if (list[index].opens === undefined)
            asked.push(list[index]);
        }
        const alone = eachStandsAlone(asked.map(function (block) { return block.html; }));
        asked.forEach(function (block, index) { block.opens = !alone[index]; });
      }
      return list[at].opens;
    }

    // A block that comes again, to be joined anew.
    function again(block) {
      return pageBlock(block.html, block.rawHtml, block.named, block.kind, block.lines, block.characters,
                       block.opens);
    }

    function unitOf(block) {
      return block.lead || block;
    }

    function lastOf(lead) {
      return lead.members.length ? lead.members[lead.members.length - 1] : lead;
    }

    // How much of a unit is read at a time: most units end within the first.
    const readLength = 4096;

    // Joins the blocks of `list` (new ones, in order) into units, going on with
    // the unit `open` left open before them; returns the unit still open at the
    // end of the list, or null. A unit ends with the first block after which
    // its HTML is back where it began (see readUnit in page/reader.js), or
    // once it is as long as a unit may be. It is asked about over lengths that
    // grow: most units end soon. A unit left open may say how far it is to be
    // read first (`reach`).
    function joinUnits(list, open) {
      let at = 0;
      while (at < list.length) {
        if (open === null) {
          const block = list[at];
          if (opensAt(list, at++))
            open = { lead: block, blocks: [block], length: lengthOf(block), reach: 0, headings: null,
                     reader: readerFor(block) };
          continue;
        }
        const asked = open.blocks.length;
        const reach = open.reach || Math.min(unitLength, open.length + readLength);
        open.reach = 0;
        while (at < list.length && open.length < reach) {
          const block = list[at++];
          open.blocks.push(block);
          open.length += lengthOf(block);
        }
        const last = readUnit(open, asked);
        if (last >= 0) {
          at -= open.blocks.length - 1 - last;
          open.blocks.length = last + 1;
        }
        if (last >= 0 || open.length >= unitLength) {
          joinMembers(open, open.headings);
          open.lead.cut = last < 0;
          open = null;
        }
      }
      if (open !== null)
        joinMembers(open, null);
      return open;
    }

    // The blocks of `open` as one unit, the headings of its blocks read
    // (`entries`) or null.
    function joinMembers(open, entries) {
      const lead = open.lead;
      lead.members = open.blocks.slice(1);
      copying.dropCopy(lead);
      for (const member of lead.members)
        member.lead = lead;
      headingTree.joined(lead, entries);
    }

    function totalLength(list) {
      return list.reduce(function (sum, block) { return sum + block.html.length; }, 0);
    }

    // How long a block is in a unit: its HTML, and as much again as laying
    // out a block costs beyond its text, so that a unit of many small blocks
    // (a page of short examples) ends before it takes long to lay out.
    function lengthOf(block) {
      return block.html.length + blockLength;
    }

    function unitLengthOf(list) {
      return list.reduce(function (sum, block) { return sum + lengthOf(block); }, 0);
    }

    // Forgets every block.
    function forget() {
      blocks = [];
    }

    return Object.freeze({ list: function () { return blocks; }, apply: applyBlocks, forget: forget,
                           totalLength: totalLength });
  }
});
