// The renderer's walks over marked's tokens (of the shape marked documents
// for its extensions) and over lists of them in a row.
'use strict';

// Whether `visit` returns true for a token of `list` or a token inside one,
// in the order the lexer makes them; it stops at the first. `cell`, when
// given, is called for each table cell first. (marked.walkTokens gathers what
// its calls return in a list it copies at each token: its time grows with the
// square of the number of tokens.)
function someToken(list, visit, cell) {
  for (const token of list) {
    if (visit(token))
      return true;
    if (token.type === 'table') {
      for (const row of [token.header].concat(token.rows)) {
        for (const item of row) {
          if ((cell && cell(item)) || someToken(item.tokens, visit, cell))
            return true;
        }
      }
    } else if (token.type === 'list') {
      if (someToken(token.items, visit, cell))
        return true;
    } else if (token.tokens && someToken(token.tokens, visit, cell)) {
      return true;
    }
  }
  return false;
}

// The inline texts of a token: the lists of tokens the lexer fills in later.
function inlineListsOf(token, each) {
  someToken([token], function (inner) {
    if (inner.tokens)
      each(inner.tokens);
    return false;
  }, function (cell) {
    each(cell.tokens);
    return false;
  });
}

// The reference definitions inside a token, in order. (A definition is a
// label in brackets right before a colon: a token without one has none.)
const noDefinitions = Object.freeze([]);
function definitionsIn(token) {
  if (!token.raw.includes(']:'))
    return noDefinitions;
  const found = [];
  someToken([token], function (inner) {
    if (inner.type === 'def')
      found.push(inner);
    return false;
  });
  return found;
}

// Whether the tokens of `made` hold `source` from `at` to its end, each
// its own part of it.
function covers(made, source, at = 0) {
  return heldUpTo(made, source, at) === source.length;
}

// Where the text the tokens of `made` hold ends in `source`, which they
// hold from `at` on, each its own part of it; -1 when they do not.
function heldUpTo(made, source, at) {
  for (const token of made) {
    if (!source.startsWith(token.raw, at))
      return -1;
    at += token.raw.length;
  }
  return at;
}

// How many tokens at the start of `list` (tokens in a row) lie wholly within
// its first `length` characters.
function countWithin(list, length) {
  let count = 0;
  for (let held = 0; count < list.length && held + list[count].raw.length <= length; ++count)
    held += list[count].raw.length;
  return count;
}

// How much of the text `list` (tokens in a row) holds.
function lengthOf(list) {
  let length = 0;
  for (const token of list)
    length += token.raw.length;
  return length;
}
