// What the preview's tests under Node share: the texts they make, and a
// change between two texts as the host sends it.

// Pieces made by `make(i)` for i = 0, 1, ..., until the text is `size` long.
export const repeat = (size, make) => {
  let text = '';
  for (let i = 0; text.length < size; ++i)
    text += make(i);
  return text;
};

// The change that makes `after` of `before`, as the host sends an edit: the
// `removed` characters at `start` give way to `inserted`, between the
// texts' common start and end.
export function changeBetween(before, after) {
  const shorter = Math.min(before.length, after.length);
  let start = 0;
  while (start < shorter && before[start] === after[start])
    ++start;
  let end = 0;
  while (end < shorter - start && before[before.length - 1 - end] === after[after.length - 1 - end])
    ++end;
  return { start, removed: before.length - start - end, inserted: after.slice(start, after.length - end) };
}
