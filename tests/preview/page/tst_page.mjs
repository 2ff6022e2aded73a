// The preview page's modules under Node, in the page as the program ships it
// (see page.mjs): what it shows, reports and exports of a document, held
// against what a page that cleaned the whole document in one piece would
// hold.
//   node tst_page.mjs <resources folder>
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { Page } from './page.mjs';
import { repeat } from '../support.mjs';

const resources = process.argv[2];

// Text around a case, long enough that the page lets the blocks far from
// the top wait.
const filler = (name) => repeat(36 * 1024, (i) => `${name} filler paragraph ${i} with *emphasis*.\n\n`);

// The elements that carry an id of their own in `root`, in their order: every
// heading, and every element with an id but a heading's anchor, which shares
// its heading's.
function named(root) {
  return Array.from(root.querySelectorAll('h1, h2, h3, h4, h5, h6, [id]')).filter((element) =>
    !(element.classList.contains('header-anchor') && element.id === element.parentElement?.id));
}

// The page's content as a whole page would hold it: every block shown.
async function allShown(page) {
  const id = 'print-' + page.sent.length;
  page.preview.preparePrint({ id });
  while (!page.sent.some((message) => message[0] === 'printReady' && message[1] === id))
    await new Promise((resolve) => setImmediate(resolve));
}

describe('ids', () => {
  // Each case: a text, the ids its elements carry in the page (each as
  // written, a heading's its slug, then with the first number that makes it
  // one no element before it has), and the outline's, with the text of the
  // heading each lands on.
  const cases = {
    'an explicit anchor and a heading that repeats it': {
      text: '<a id="intro"></a>\n\n# Intro\n\nText.\n\n# Intro\n',
      ids: ['intro', 'intro-1', 'intro-2'], outline: [['intro-1', 'Intro'], ['intro-2', 'Intro']] },
    'headings that repeat one another and a numbered one': {
      text: '## Setup\n\n## Setup\n\n## Setup 1\n\n## Setup\n',
      ids: ['setup', 'setup-1', 'setup-1-1', 'setup-2'],
      outline: [['setup', 'Setup'], ['setup-1', 'Setup'], ['setup-1-1', 'Setup 1'], ['setup-2', 'Setup']] },
    'raw HTML headings with and without an id of their own': {
      text: '<h2 id="Setup">Setup</h2>\n\n## Setup\n\n<h3>Raw heading</h3>\n\n### Raw heading\n',
      ids: ['Setup', 'setup', 'raw-heading', 'raw-heading-1'],
      outline: [['Setup', 'Setup'], ['setup', 'Setup'], ['raw-heading', 'Raw heading'], ['raw-heading-1', 'Raw heading']] },
    'an id the document repeats, inside an element left open': {
      text: '<div>\n\n<span id="note">a</span>\n\n## Note\n\n<span id="note">b</span>\n\n</div>\n\n## Note\n',
      ids: ['note', 'note-1', 'note-2', 'note-3'], outline: [['note-1', 'Note'], ['note-3', 'Note']] },
    'ids the sanitiser takes out or gives': {
      text: '<span id="title">a</span> <em id="forms">b</em> <i id="action">c</i>\n\n# Title\n\n'
        + '<div data-heading-id="setup">d</div>\n\n## Setup\n\n<p id="setup-1">e</p>\n',
      ids: ['title', 'setup', 'setup-1', 'setup-1-1'], outline: [['title', 'Title'], ['setup-1', 'Setup']] }
  };

  let page;
  before(async () => { page = await Page.open(resources); });
  after(() => page.close());

  // The page, its outline, a jump to each entry and the export agree with one
  // another and with a whole page; so do they while most blocks wait, their
  // ids learnt before they are shown.
  for (const [name, { text, ids, outline }] of Object.entries(cases)) {
    for (const long of [false, true]) {
      test(`${name}${long ? ', far down a long document' : ''}`, async () => {
        const shown = long ? filler('Before') + text + '\n' + filler('After') : text;
        await page.load(shown);
        const entries = page.headings().map(([level, id, heading]) => [id, heading])
          .filter(([, heading]) => !heading.includes('filler'));
        assert.deepEqual(entries, outline);
        const exported = page.document.createElement('div');
        exported.innerHTML = await page.exported();
        assert.deepEqual(named(exported).map((element) => element.id), ids, 'export');
        for (const [id, heading] of outline) {
          page.scrolledTo = [];
          page.preview.scrollToAnchor({ anchor: id });
          assert.equal(page.scrolledTo.length, 1, id);
          assert.equal(page.scrolledTo[0].id, id);
          assert.equal(page.scrolledTo[0].firstChild.textContent, heading);
        }
        await allShown(page);
        assert.deepEqual(named(page.content).map((element) => element.id), ids, 'page');
        for (const anchor of page.content.querySelectorAll('.header-anchor'))
          assert.equal(anchor.getAttribute('href'), '#' + anchor.parentElement.id);
      });
    }
  }
});

describe('loading', () => {
  // Every document ends the loading state, the empty one too, and one that
  // becomes empty.
  for (const [name, texts] of Object.entries({
    'an empty document': [''], 'blank lines alone': ['\n\n\n'], 'a document emptied': ['# Gone\n', '']
  })) {
    test(name, async () => {
      const fresh = await Page.open(resources);
      try {
        for (const text of texts)
          await fresh.load(text);
        assert.equal(fresh.content.querySelector('.spinner-border'), null);
        assert.equal(fresh.content.textContent.trim(), '');
        assert.deepEqual(fresh.headings(), []);
      } finally {
        fresh.close();
      }
    });
  }
});

describe('acts right after a change', () => {
  // An export or a print the host asks for right after it sent a change
  // holds the change: the page answers once it has rendered it, in a short
  // document and in a long one.
  for (const long of [false, true]) {
    test(`export and print${long ? ' of a long document' : ''}`, async () => {
      const page = await Page.open(resources);
      try {
        const text = (long ? filler('Before') : '') + '# Zoo\n\nanimals\n';
        await page.load(text);
        const change = (inserted) => {
          const shown = page.text;
          page.text = shown + inserted;
          page.preview.edit({ length: shown.length, start: shown.length, removed: 0, inserted });
        };
        change('\nzebra\n');
        assert.match(await page.exported(), /zebra/);
        change('\nyak\n');
        await allShown(page);
        assert.match(page.content.textContent, /yak/);
      } finally {
        page.close();
      }
    });
  }
});

// The host's search: the words of its list, each a phrase.
const searchFor = (...words) => ({ keyword: words, mark: 'span', className: 'search-match', separateWordSearch: false });

// Waits until `condition()` holds; fails once it has not for a while.
async function until(condition, what) {
  for (const deadline = performance.now() + 30000; !condition();) {
    assert.ok(performance.now() < deadline, what);
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
}

// The count the host has of a search the page sent after the message
// numbered `from`, once it comes.
async function counted(page, from) {
  await until(() => page.sent.slice(from).some(([name]) => name === 'searchResults'), 'no count came');
  return page.sent.slice(from).find(([name]) => name === 'searchResults')[1];
}

// The count of a search, once it comes.
async function searched(page, options) {
  const before = page.sent.length;
  page.preview.search(options);
  return counted(page, before);
}

describe('libraries', () => {
  // A mark.js that words its log otherwise (a later version, say) is found
  // out at start: the page says so, and counts no hit it cannot mark.
  test('a search library without the log the count reads', async () => {
    const reworded = (file, source) => (file.endsWith('mark.min.js')
      ? source.replaceAll('Searching with expression', 'Looking for') : source);
    for (const [edit, wanted] of [[undefined, 2], [reworded, 0]]) {
      const page = await Page.open(resources, { editPage: edit });
      try {
        await page.load('Alpha and alpha.\n');
        assert.equal(await searched(page, searchFor('alpha')), wanted);
        assert.equal(page.content.getElementsByClassName('search-match').length, wanted);
        assert.equal(page.errors.some((error) => /mark\.js.*lacks what the preview relies on/.test(error)), !wanted);
      } finally {
        page.close();
      }
    }
  });
});

// The hits marked in the page are numbered in the page's order, each its
// own number below the count: their numbers.
function numberedHits(page, count) {
  const numbers = markedNumbers(page);
  numbers.forEach((number, index) => assert.ok(number < count && (index === 0 || number > numbers[index - 1]),
                                               `hit ${number} of ${count} after ${numbers[index - 1]}`));
  return numbers;
}

// The hits marked in the page: their numbers, in the page's order.
function markedNumbers(page) {
  return Array.from(page.content.getElementsByClassName('search-match'), (hit) => {
    assert.equal(hit.parentElement.closest('.search-match'), null, 'a mark inside a mark');
    return Number(/search-match-(\d+)/.exec(hit.className)?.[1]);
  });
}

describe('search', () => {
  // Code inside a list item, a quote and a raw HTML element, shown before
  // its code is highlighted: the search counts and marks the hits of the
  // code as it stands, not waiting for the highlighters; once the code is
  // highlighted, a hit that spans two of its words is none (two here, "in
  // quote" among them once the code is read as CSS), as in a page of one
  // pass: the search is counted again (the host told so), and the marks are
  // those counted.
  test('code highlighted after its hits were marked', async () => {
    const page = await Page.open(resources);
    try {
      page.holdHighlighter();
      const text = 'Alpha text.\n\n- item alpha\n\n  ```js\n  let alpha = 1;\n  ```\n\n'
        + '> quote alpha\n>\n> ```\n> alpha in quote\n> ```\n\n'
        + '<div>\n\nalpha in raw\n\n```\nalpha code in raw\n```\n\n</div>\n\nLast alpha.\n';
      const reports = page.sent.length;
      page.text = text;
      page.preview.update({ content: text, length: text.length });
      while (!page.sent.slice(reports).some(([name, , complete]) => name === 'headings' && complete))
        await new Promise((resolve) => setImmediate(resolve));
      assert.equal(await searched(page, searchFor('alpha', 'in quote', 'code in')), 10);
      await until(() => markedNumbers(page).length === 10, 'not every hit marked');
      assert.deepEqual(markedNumbers(page), [0, 1, 2, 3, 4, 5, 6, 7, 8, 9]);
      assert.equal(page.content.querySelector('code.hljs'), null);
      const before = page.sent.length;
      page.letHighlighterGo();
      await page.settle();
      await until(() => page.sent.slice(before).some(([name]) => name === 'searchResults'), 'no count came again');
      assert.deepEqual(page.sent.slice(before).filter(([name]) => name === 'searchResults'), [['searchResults', 8, true]]);
      assert.ok(page.content.querySelector('code.hljs') !== null);
      assert.deepEqual(markedNumbers(page), [0, 1, 2, 3, 4, 5, 6, 7]);
    } finally {
      page.close();
    }
  });

  // The search in the find field follows the text: an edit, or the
  // document shown anew (saved into another folder), keeps it, its count
  // and marks those of the text shown, the reader where they were.
  test('an edit and the blocks shown anew keep the search', async () => {
    const page = await Page.open(resources);
    try {
      const long = repeat(70 * 1024, (i) => `Paragraph ${i}${i % 500 === 7 ? ' with alpha' : ''}.\n\n`);
      const hits = long.match(/alpha/g).length;
      await page.load(long);
      assert.equal(await searched(page, searchFor('alpha')), hits);
      assert.equal(numberedHits(page, hits)[0], 0);
      const scrolled = page.scrolledTo.length;
      for (const [name, act, wanted] of [
        ['an edit', () => page.change(long.replace('Paragraph 3.', 'Paragraph 3 alpha.')), hits + 1],
        ['another', () => page.change(page.text.replace('Paragraph 3 alpha.', 'Paragraph 3.')), hits]
      ]) {
        const before = page.sent.length;
        await act();
        assert.equal(await counted(page, before), wanted, name);
        await page.settle();
        const numbers = numberedHits(page, wanted);
        assert.deepEqual(numbers.slice(0, 2), [0, 1], name);
        assert.equal(page.content.querySelector('.search-match-0').parentElement.textContent,
                     wanted > hits ? 'Paragraph 3 alpha.' : 'Paragraph 7 with alpha.', name);
      }
      assert.equal(page.scrolledTo.length, scrolled, 'the reader stays');
      const shown = markedNumbers(page);
      page.preview.refresh();
      await page.settle();
      assert.deepEqual(numberedHits(page, hits), shown);
      for (const index of [hits - 1, 1]) {
        page.preview.scrollToHit({ index });
        assert.equal(page.scrolledTo.at(-1).className, 'search-match search-match-' + index);
      }
    } finally {
      page.close();
    }
  });
});

describe('long code', () => {
  // A code block of more than 64 KB is made into its nodes by the page, not
  // cleaned: its text is the code's own, every reference the renderer wrote
  // read back (a text that merely looks like one among them), in the page
  // and in the copies an export writes; a language the renderer escaped
  // goes through the cleaner as any other block.
  const code = repeat(70 * 1024, (i) => `if (a < ${i} && b > "x" || c == 'y') { s = "&amp; &copy; &#39;"; }\n`);
  for (const [name, language, className] of [
    ['with a language', 'c', 'language-c'], ['without one', '', ''], ['with a language escaped', 'c&x', 'language-c&x']
  ]) {
    test(name, async () => {
      const page = await Page.open(resources);
      try {
        await page.load('# Code\n\n```' + language + '\n' + code + '```\n\nAfter.\n');
        await allShown(page);
        const shown = page.content.querySelector('pre > code');
        assert.equal(shown.textContent, code);
        assert.equal(shown.classList.contains(className || 'x'), className !== '');
        const exported = new page.window.DOMParser().parseFromString(await page.exported(), 'text/html');
        assert.equal(exported.querySelector('pre > code').textContent, code);
      } finally {
        page.close();
      }
    });
  }

  // A change inside it comes as a change of its HTML: the page shows the
  // code changed, where it changed.
  test('changed inside', async () => {
    const page = await Page.open(resources);
    try {
      const text = '# Code\n\n```c\n' + code + '```\n\nAfter.\n';
      await page.load(text);
      const changed = code.replace('if (a < 900 ', 'if (a <= "&lt;" 900 ');
      await page.change(text.replace(code, changed));
      await allShown(page);
      assert.equal(page.content.querySelector('pre > code').textContent, changed);
    } finally {
      page.close();
    }
  });
});
