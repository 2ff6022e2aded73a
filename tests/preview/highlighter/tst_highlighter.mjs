// The preview's highlighters under Node: code blocks highlighted through the
// page's pool of highlighters (page/highlighter.js driving highlight-worker.js,
// each worker in a context of its own) come out as highlight.js's own
// highlightElement() makes them in one go, language guessing included, also
// when the guessing of a long block is shared out among the highlighters;
// code shown overtakes code highlighted ahead, and a highlighter that fails
// leaves its code as it is.
//   node tst_highlighter.mjs <resources folder>
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';

const folder = path.join(process.argv[2], 'preview');
// highlight.js warns of languages it does not know.
const quiet = { log() {}, warn() {}, error: console.error };

// A worker of `script` in a context of its own, its messages delivered later
// as a worker's are.
class FakeWorker {
  constructor(script, edit = (source) => source) {
    this.onmessage = null;
    this.onerror = null;
    this.ended = false;
    const context = vm.createContext({
      console: quiet, performance, Uint32Array,
      postMessage: (data) => setImmediate(() => { if (!this.ended) this.onmessage?.({ data: structuredClone(data) }); }),
      importScripts: (...files) => {
        for (const name of files) {
          const file = path.resolve(folder, name);
          vm.runInContext(edit(fs.readFileSync(file, 'utf8')), context, { filename: file });
        }
      }
    });
    context.self = context;
    this.context = context;
    context.importScripts(script);
  }

  postMessage(data) {
    const copy = structuredClone(data);
    setImmediate(() => {
      if (this.ended)
        return;
      try {
        this.context.onmessage({ data: copy });
      } catch (error) {
        this.onerror?.({ error });
      }
    });
  }

  terminate() {
    this.ended = true;
  }
}

// highlight.js with every grammar in a context of its own: a one-pass page.
function onePass() {
  const context = vm.createContext({ console: quiet });
  context.self = context;
  for (const name of ['highlight-common.min.js', 'highlight-grammars.min.js'])
    vm.runInContext(fs.readFileSync(path.join(folder, name), 'utf8'), context);
  return function (classes, text) {
    const separator = classes.indexOf('\n');
    const added = [];
    const block = { className: classes.slice(0, separator), parentNode: { className: classes.slice(separator + 1) },
                    dataset: {}, children: [], textContent: text, innerHTML: '',
                    classList: { add(name) { added.push(name); } } };
    context.block = block;
    vm.runInContext('hljs.highlightElement(block)', context);
    return block.dataset.highlighted ? { html: block.innerHTML, classes: added } : null;
  };
}

vm.runInThisContext(fs.readFileSync(path.join(folder, 'page', 'highlighter.js'), 'utf8'));
const Highlighter = vm.runInThisContext('PreviewHighlighter');

function pool(most, edit) {
  let started = 0;
  const made = Highlighter.make({ start: () => { ++started; return new FakeWorker('highlight-worker.js', edit); }, most });
  return { made, started: () => started };
}

function highlighted(highlighter, key, classes, text, priority = Highlighter.ahead, wanted = () => true) {
  return new Promise((resolve) => highlighter.want(key, classes, text, priority, resolve, wanted));
}

const repeat = (size, text) => text.repeat(Math.ceil(size / text.length));

// Code blocks, by their classes (the block's, a line feed, its parent's) and
// text: in a language, and to be guessed, short and long enough to be
// shared out among the highlighters; and one long enough to be shown in
// parts.
const blocks = {
  'JavaScript': ['language-js\n', 'let a = 1; // one\nconst b = "two" + a;\n'],
  'no language, short': ['\n', 'def f(x):\n    return x + 1\n'],
  'no language, C': ['\n', repeat(20000, '#include <stdio.h>\nint main(void) { printf("%d\\n", 42); return 0; }\n')],
  'no language, C++ (Arduino also claims it)': ['\n', repeat(12000, 'std::vector<int> v; v.push_back(1);\nclass A { public: int x; };\n')],
  'no language, Python': ['\n', repeat(24000, 'import os\n\ndef walk(path):\n    for name in os.listdir(path):\n        print(name)\n')],
  'no language, prose (plain text)': ['\n', repeat(10000, 'Nothing here reads as code at all\n')],
  'no language, shell': ['\n', repeat(16000, '$ sudo apt-get install -y git\n$ echo "done" > /tmp/x\n')],
  'no language, quotes and references': ['\n', repeat(9000, '<a href="x">it\'s & "that"</a>\n')],
  'language highlight.js does not know': ['language-{pip-cli}\n', repeat(9000, '$ pip install sampleproject\n')],
  'no highlighting': ['language-nohighlight\n', 'plain'],
  'empty': ['\n', ''],
  'long enough to be shown in parts': ['language-c\n', repeat(70000, '/* A comment\n   over lines */\nint x = f(1, "two");\n')],
  'long and inside one span throughout': ['language-c\n', '/* never closed\n' + repeat(150000, 'int x = f(1, "two");\n')]
};

const reference = onePass();
const shared = pool(3);
const results = await Promise.all(Object.entries(blocks).map(([name, [classes, text]], index) =>
  highlighted(shared.made, 'key ' + index, classes, text).then((result) => [name, classes, text, result])));
for (const [name, classes, text, result] of results) {
  const expected = reference(classes, text);
  assert.deepEqual(result && { html: result.html, classes: result.classes }, expected, name);
  if (result) {
    // A long block comes in parts, each from the start of a line, also
    // where a span stands open (each part opens again the spans open where
    // it starts): laid out whole, it would hold the page for seconds.
    const cuts = Array.from(result.cuts ?? []);
    assert.equal(cuts.length > 0, text.length >= 64 * 1024, name);
    const opens = result.opens ?? cuts.map(() => '');
    assert.equal(opens.length, cuts.length, name);
    cuts.forEach((cut, index) => {
      const before = result.html.slice(0, cut);
      assert.equal(before.at(-1), '\n', name);
      const open = before.split('<span').length - before.split('</span>').length;
      assert.equal(opens[index].split('<span').length - 1, open, name);
      assert.equal(opens[index].replace(/<span class="[\w\- .]*">/g, ''), '', name);
    });
    // Where each of its texts ends, as the page reads them (a text the
    // parts cut through is two).
    const ends = Array.from(result.ends ?? []);
    assert.equal(ends.at(-1) ?? 0, text.length, name);
    const pieces = ends.map((end, at) => text.slice(at ? ends[at - 1] : 0, end));
    const parts = cuts.concat(result.html.length).map((end, at) => result.html.slice(at ? cuts[at - 1] : 0, end));
    const read = parts.flatMap((part) => part.split(/<[^>]*>/)).filter(Boolean)
      .map((part) => part.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&#x27;/g, "'")
        .replace(/&amp;/g, '&'));
    assert.deepEqual(pieces, read, name);
  }
}
assert.ok(shared.started() > 1 && shared.started() <= 3, String(shared.started()));
assert.equal(shared.made.lookup('key 0').classes.join(), 'hljs,language-javascript');
assert.equal(shared.made.working(), false);

// Code shown overtakes code highlighted ahead, even behind a long guess.
{
  const { made } = pool(2);
  const order = [];
  const ahead = [];
  for (let i = 0; i < 12; ++i)
    ahead.push(highlighted(made, 'ahead ' + i, '\n', repeat(2000, `x${i} = [${i}] * 3\n`)).then(() => order.push('ahead')));
  const shown = highlighted(made, 'shown', 'language-js\n', 'let shown = 1;', Highlighter.shown).then(() => order.push('shown'));
  await Promise.all(ahead.concat(shown));
  assert.ok(order.indexOf('shown') < 4, order.join());
}

// Code no one wants any more by its turn (an edit took it out) is not
// highlighted, and those who asked hear so.
{
  const { made } = pool(1);
  let wanted = true;
  const first = highlighted(made, 'first', 'language-js\n', 'let first;');
  const gone = highlighted(made, 'gone', '\n', repeat(20000, 'x = 1\n'), Highlighter.ahead, () => wanted);
  wanted = false;
  assert.ok((await first).html.includes('hljs-keyword'));
  assert.equal(await gone, undefined);
  assert.equal(made.lookup('gone'), undefined);
  assert.equal(made.working(), false);
}

// A highlighter that fails leaves its code as it is, and the others go on.
{
  const { made } = pool(2, (source) => source.replace('const reply = {', "if (request.text === 'fails') throw new Error('failed');\n  const reply = {"));
  const [failed, fine] = await Promise.all([highlighted(made, 'a', 'language-js\n', 'fails'),
                                            highlighted(made, 'b', 'language-js\n', 'let fine;')]);
  assert.equal(failed, null);
  assert.ok(fine.html.includes('hljs-keyword'));
}
console.log('highlighter: all passed');
// (Idle highlighters would be kept a while yet.)
process.exit(0);
