// Reference definitions: which are in force (the first of each label in the
// text), which labels a change touches, and the guesses a long document's
// first parts are lexed with before the rest of it is known.
'use strict';

// The definitions in force for the tokens of `parts`, in order: the first
// definition of a label wins, as in marked.
function linksOf(parts) {
  const made = Object.create(null);
  for (const part of parts) {
    for (const token of part) {
      for (const definition of token.definitions)
        addLink(made, definition);
    }
  }
  return made;
}

// linksOf() for the tokens from..to of `doc` replaced by tokens whose
// definitions are `own` (a long document's list is not copied for it). Every
// label defined before or after them is one of those in force now, unless
// those are a guess: once each of those and of `own` has turned up, the rest
// of the tokens can define none that is not known already (a long document of
// many definitions, of few labels, is read only up to where each is first
// defined).
function linksAround(doc, from, to, own) {
  const made = Object.create(null);
  const labels = doc.linksGuessed ? null : new Set(Object.keys(doc.links));
  if (labels !== null) {
    for (const definition of own)
      labels.add(definition.tag);
  }
  let left = labels === null ? Infinity : labels.size;
  const add = function (definitions) {
    for (let at = 0; at < definitions.length; ++at) {
      if (addLink(made, definitions[at]) && (labels === null || labels.has(definitions[at].tag)))
        --left;
    }
  };
  for (let index = 0; index < from && left > 0; ++index)
    add(doc.tokens[index].definitions);
  add(own);
  for (let index = to; index < doc.tokens.length && left > 0; ++index)
    add(doc.tokens[index].definitions);
  return made;
}

// Adds `definition` to the definitions in force `made` unless its label has
// one there already (the first wins); whether it did.
function addLink(made, definition) {
  if (definition.tag in made)
    return false;
  made[definition.tag] = { href: definition.href, title: definition.title };
  return true;
}

function definitionsOf(list) {
  return list.flatMap(function (token) { return token.definitions; });
}

function sameDefinitions(a, b) {
  return a.length === b.length && a.every(function (definition, index) {
    return definition.tag === b[index].tag && sameLink(definition, b[index]);
  });
}

function sameLink(a, b) {
  return a !== undefined && b !== undefined && a.href === b.href && a.title === b.title;
}

// The labels whose definition differs between `before` and `after`.
function changedLabels(before, after) {
  const changed = [];
  for (const label in before) {
    if (!sameLink(before[label], after[label]))
      changed.push(label);
  }
  for (const label in after) {
    if (!(label in before))
      changed.push(label);
  }
  return changed;
}

// The definitions of `links` marked consults for the inline text `source`:
// each label written in brackets in it, as its own key (marked lists the
// keys for every text it lexes, which for a long document with many
// definitions takes far longer than the lexing itself), with every other
// definition still found through the prototype.
const labelAt = /\[(?=((?:\\[\s\S]|[^\[\]\\])*)\])/g;
function linksFor(links, source) {
  const own = Object.create(links);
  labelAt.lastIndex = 0;
  for (let match; (match = labelAt.exec(source)) !== null;) {
    if (match[1] in links)
      own[match[1]] = links[match[1]];
  }
  return own;
}

// The lines of `source` that read as a definition, label by label, in their
// order: where each stands and the link it gives (`next` is for the caller to
// step through them). Each such text is lexed once: a long document may
// write the same definition many times (the CommonMark examples' 30,000 of
// them took a tenth of a second and more, the first step of the whole
// document, where the page waits).
const definitionLine = /^ {0,3}\[(?:\\[\s\S]|[^\[\]\\])+\]:.*/gm;
function candidatesOf(source) {
  const found = new Map();
  const lexed = new Map();
  definitionLine.lastIndex = 0;
  for (let match; (match = definitionLine.exec(source)) !== null;) {
    let definitions = lexed.get(match[0]);
    if (definitions === undefined) {
      definitions = definitionsOfLine(match[0]);
      lexed.set(match[0], definitions);
    }
    for (const token of definitions) {
      let list = found.get(token.tag);
      if (!list) {
        list = [];
        list.next = 0;
        found.set(token.tag, list);
      }
      list.push({ at: match.index, link: { href: token.href, title: token.title } });
    }
  }
  return found;
}

// The definitions a long document's first screen is shown with: those of
// every line that reads as one, wherever it stands, the first of each label
// winning. The rest of the text, lexed later, tells which of them are
// definitions; the blocks that name a label whose definition turns out
// otherwise are lexed again then. `candidates`: the text's lines that read as
// a definition (see candidatesOf()).
function likelyLinks(candidates, known) {
  const found = Object.assign(Object.create(null), known);
  for (const [tag, list] of candidates) {
    if (!(tag in found))
      found[tag] = list[0].link;
  }
  return found;
}
