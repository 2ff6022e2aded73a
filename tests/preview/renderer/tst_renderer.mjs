// The preview's renderer under Node: a text changed edit after edit renders to
// the blocks a fresh renderer makes of it, and to those of one pass over the
// whole text; a Markdown library without the lexer internals the renderer
// relies on fails at start, with a message that names them.
//   node tst_renderer.mjs <resources folder>
import assert from 'node:assert/strict';
import { RendererPage } from './page.mjs';
import { repeat } from '../support.mjs';

const resources = process.argv[2];

const insertAt = (text, at, inserted) => text.slice(0, at) + inserted + text.slice(at);

// Changes whose reach crosses blocks, each a list of texts shown one after
// the other.
function sequences() {
  const cases = {};
  const paragraphs = 'One.\n\nTwo with `code`.\n\nThree *em*.\n\nFour http://example.com/ here.\n\n## End\n';
  let fenceClosed = insertAt(paragraphs, paragraphs.indexOf('Two'), '```\n');
  fenceClosed = insertAt(fenceClosed, fenceClosed.indexOf('Four'), '```\n\n');
  cases['fence opened, then closed'] = [
    paragraphs, insertAt(paragraphs, paragraphs.indexOf('Two'), '```\n'), fenceClosed, paragraphs];
  const uses = 'See [the guide] and [Guide][the guide].\n\nTwo.\n\nThree.\n\n';
  cases['definition added, changed and removed at the end'] = [
    uses, uses + '[the guide]: https://example.org/a\n', uses + '[the guide]: https://example.org/b\n',
    uses + '[the guide]: https://example.org/b\n[the guide]: https://example.org/c\n',
    uses + '[other]: https://example.org/b\n[the guide]: https://example.org/c\n', uses];
  // The lines lexed past an edit, only to look ahead, end inside the
  // definition: read there, it would have no title.
  const titled = 'See [foo].\n\npara A\n\nextra\n\nline 0\nline 1\n\n[foo]: /url\n"the title"\n\n'
    + 'And [foo] again.\n\nTail.\n\nTail.\n\nTail.\n';
  cases['definition the lookahead cuts short'] = [titled, titled.replaceAll('para A', 'Zpara A')];
  cases['setext heading made and unmade'] = [
    paragraphs, paragraphs.replaceAll('Three *em*.\n', 'Three *em*.\n===\n'), paragraphs];
  // An inline <a> left open keeps the text after it in a link (no
  // automatic links), but a link or picture written in Markdown ends
  // that; an inline <code> left open keeps it unescaped.
  const openLink = 'Open <a href="/y"> then [a link](/u).\n\nTwo.\n\nThree.\n\nFour http://example.com/ here.\n';
  cases['link state across blocks'] = [
    openLink, openLink.replaceAll('Four', '4'),
    openLink.replaceAll('[a link](/u)', '![a picture](/p.png)').replaceAll('Four', '4'),
    openLink.replaceAll(' then [a link](/u)', '').replaceAll('Four', '4'),
    openLink.replaceAll('<a href="/y">', '<code>').replaceAll('Four', 'Four & 4')];
  // An element that raw HTML leaves open takes the blocks after it in,
  // also as they change inside it, and until the end once it is never
  // closed.
  const details = 'Before.\n\n<details>\n<summary>More</summary>\n\nInside *one*.\n\n## Inside\n\n'
    + '</details>\n\nAfter.\n\n## After\n';
  cases['element open across blocks'] = [
    details, details.replaceAll('*one*', '*one*, changed\n\nand two'), details.replaceAll('</details>\n\n', ''),
    details.replaceAll('Before.', '<div>\n\nBefore.'), details];
  // A change too long for one message of the renderer comes in parts:
  // one that closes the element, many blocks, and one that opens it
  // again, which takes in the rest of the element as it was.
  const many = repeat(100 * 1024, (i) => `Pasted paragraph ${i} with *emphasis*.\n\n`);
  const closedEarly = details.replaceAll('Inside *one*.\n\n', 'Inside *one*.\n\n</details>\n\n' + many + '<details>\n\n');
  cases['long change inside an open element'] = [details, closedEarly, details];
  // A long cut that takes a link left open with it: the blocks after it
  // are lexed otherwise (their addresses become links), up to the first
  // link written in Markdown, where the lexer is back in step.
  const rest = 'Four http://example.com/ here.\n\nFive http://example.org/.\n\n'
    + 'Six [a link](/u) ends it.\n\nSeven http://example.net/.\n';
  cases['long cut out of a link left open'] = ['One.\n\nOpen <a href="/y"> here.\n\n' + many + rest, 'One.\n\n' + rest];
  // Elements never closed, in a long document opened with them, a long
  // paste that brings them, and the same document with its end cut off.
  const neverClosed = 'Before.\n\n' + repeat(200 * 1024, (i) => (i % 40 === 0 ? '<div class="open">\n\n' : '')
    + `## Part ${i}\n\nParagraph ${i} with *emphasis* and <b>bold</b>.\n\n`);
  cases['element left open across messages'] = [
    'Short.\n', neverClosed, insertAt(details, details.indexOf('After.'), neverClosed),
    neverClosed.slice(0, neverClosed.length >> 1)];
  // A long paste goes to the page in steps while it is lexed; when it
  // brings the definition of a label named before it, the steps sent
  // are lexed again with it.
  const pasted = repeat(200 * 1024, (i) => `Pasted ${i} names [late].\n\n` + (i % 50 === 0 ? '- a\n- b\n\n' : ''));
  const named = 'See [late] here.\n\n```\nfenced\n```\n\nTwo.\n\nThree.\n';
  const middle = named.indexOf('Two.');
  cases['long paste sent in steps'] = [
    named, insertAt(named, middle, pasted + '[late]: /x\n\n'), named, insertAt(named, middle, pasted)];
  // One that defines again a label defined before it (the first
  // definition stays) and one defined after it (its own wins now).
  const around = 'See [late] and [early].\n\n[early]: /first\n\nTwo.\n\nThree.\n\n[late]: /after\n';
  cases['long paste defining labels defined around it'] = [
    around, insertAt(around, around.indexOf('Two.'), pasted + '[early]: /second\n\n[late]: /x\n\n')];
  // One that leaves a fence open: the fence takes in the text after it
  // up to the next fence line, further than the renderer first looks.
  const far = 'See [late] here.\n\nTwo.\n\n' + many + '```\ncode\n```\n\nEnd.\n';
  cases['long paste that leaves a fence open'] = [far, insertAt(far, far.indexOf('Two.'), pasted + '```\n')];
  // A long document opened afresh is lexed a step at a time, each with
  // the definitions it can know by then; the steps whose labels turn
  // out defined otherwise are lexed again: a line that only looks like
  // a definition (inside a fence) before the real one, a definition no
  // line shows as one (in a quote, or with its label over two lines),
  // and one a fence holds alone. Changed as an edit of a short text, the
  // same document is lexed with the definitions known.
  // Each label is named in blocks of its own, far enough apart that each is
  // lexed again for itself.
  const labels = ['early', 'quoted', 'two lines', 'fake'];
  const stepped = repeat(300 * 1024, (i) => `Step ${i}` + (i % 5 ? '' : ` names [${labels[i / 5 % 4]}]`) + '.\n\n'
    + ({ 6000: '```\n[early]: /wrong\n[fake]: /fake\n```\n\n', 7500: '[early]: /right\n\n',
         9000: '> [quoted]: /quoted\n\n', 12000: '[two\nlines]: /two\n\n' }[i] ?? ''));
  cases['long document with definitions found late'] = ['Short.\n', stepped];
  // The same document opened afresh, lexed in steps, then changed by a
  // long paste and cut back: where each block starts, and the state the
  // lexer leaves after it, move along with the blocks after the change.
  cases['long document opened, pasted into and cut'] = [
    stepped, insertAt(stepped, stepped.indexOf('Step 2000 '), openLink + '\n' + pasted), stepped];
  const withCode = repeat(200 * 1024, (i) => `Pasted ${i}.\n\n` + (i % 50 === 0 ? `    let x = ${i};\n    x += 1;\n\n` : ''));
  cases['long paste holding code'] = [named, insertAt(named, middle, withCode)];
  // A guide changed as a writer changes one: sections added, an element
  // opened and closed, a definition changed (the link that uses it follows),
  // a tag and a fence left open, a table made of the lines before, a label
  // completed lines away, a long text in parts and a change far into it.
  let text = '# Guide\n\nIntro with a [reference][ref] and <kbd>Ctrl</kbd>.\n\n```js\nlet a = 1;\n```\n\n'
    + '- one\n- two\n\n| x | y |\n|---|--:|\n| 1 | 2 |\n\n## Details\n\nText.\n\n[ref]: https://example.org/a\n';
  const guide = [text];
  const change = (from, to) => guide.push(text = text.replaceAll(from, to));
  change('Text.', 'Text, changed.\n\n### New section');
  change('- two\n', '- two\n- three\n\n<div>\n\nopen block\n');
  change('<div>\n\n', '');
  change('https://example.org/a', 'https://example.org/b');
  guide.linked = { [guide.length - 1]: 'href="https://example.org/b"' };
  guide.push(text = 'Preface.\n\n' + text + '\n```\nplain code\n```\n');
  change('Preface.', 'Preface <code> left open.\n\nA & B');
  change('Text, changed.', 'a | b\n--|--\nText, changed.');
  change('## Details', '```\n## Details');
  guide.push(text += '```\n\n[multi\nline]: https://example.org/multi\n\nSee [multi line].\n');
  change('[multi\nline]', '[multi\n[line]');
  guide.push(text = repeat(80 * 1024, (i) => `Filler paragraph ${i} with *emphasis* and \`code\`.\n\n`) + text);
  change('Filler paragraph 1000 ', '# Heading 1000\n\nFiller ');
  cases['a guide changed section by section'] = guide;
  return cases;
}

function shown(page) {
  return page.blocks.map((block) => JSON.stringify(block));
}

// The first block where two pages differ, for the message of a failure.
function firstDifference(a, b) {
  let at = 0;
  while (at < a.length && a[at] === b[at])
    ++at;
  return `blocks differ from ${at} on (of ${a.length} and ${b.length}):\n  ${a[at]}\n  ${b[at]}`;
}

async function editsRenderAsOnePass() {
  // One pass over a text is lexed anew whatever came before it.
  const whole = new RendererPage(resources);
  for (const [name, texts] of Object.entries(sequences())) {
    const started = performance.now();
    const updated = new RendererPage(resources);
    for (let index = 0; index < texts.length; ++index) {
      const text = texts[index];
      await (index === 0 ? updated.load(text) : updated.change(text));
      const fresh = new RendererPage(resources);
      await fresh.load(text);
      await whole.onePass(text);
      const where = `${name}, text ${index}`;
      assert.deepEqual([updated.errors, fresh.errors, whole.errors], [[], [], []], where);
      const blocks = shown(updated);
      assert.equal(updated.blocks.reduce((sum, block) => sum + block.characters, 0), text.length, where);
      for (const [other, page] of [['a fresh renderer', fresh], ['one pass', whole]]) {
        const expected = shown(page);
        assert.ok(blocks.length === expected.length && blocks.every((block, at) => block === expected[at]),
                  `${where}, against ${other}: ${firstDifference(blocks, expected)}`);
      }
      if (texts.linked?.[index])
        assert.ok(updated.blocks.some((block) => block.html.includes(texts.linked[index])), where);
    }
    console.log(`  ${name} (${Math.round(performance.now() - started)} ms)`);
  }
}

// A marked whose lexer keeps its inline texts elsewhere (a later version,
// say) answers every request with the library's failure, which names what
// it lacks; the page shows that failure.
async function libraryWithoutTheInternalsFails() {
  const renamed = (file, source) => (file.endsWith('marked.umd.js') ? source.replaceAll('inlineQueue', 'pendingInline') : source);
  const page = new RendererPage(resources, renamed);
  await page.load('# Title\n\nText.\n');
  assert.equal(page.errors.length, 1);
  assert.equal(page.errors[0].library, true);
  assert.match(page.errors[0].error, /^The Markdown library lacks what the preview relies on: .*Lexer\.inlineQueue/);
  assert.deepEqual(page.blocks, []);
}

for (const test of [editsRenderAsOnePass, libraryWithoutTheInternalsFails]) {
  const started = performance.now();
  await test();
  console.log(`PASS ${test.name} (${Math.round(performance.now() - started)} ms)`);
}
process.exit(0);
