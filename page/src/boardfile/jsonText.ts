// What JSON.parse does not tell of a text it accepted: whether an object names a member twice
// (JSON.parse keeps the last and drops the others), whether a number's text would be written back
// otherwise (`-0`, `1.0`, `12345678901234567890`, `1e400`), and how deep the values nest.

export interface JsonTextFacts {
  readonly duplicateName: boolean;
  readonly numberRewritten: boolean;
  /** The deepest nesting of objects and lists; 1 for `{}` or `[1]`, 0 for a bare value. */
  readonly depth: number;
}

const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const stringEnd = /["\\]/g;
const numberChars = /[-+.0-9eE]*/y;

/**
 * Scans a text that JSON.parse accepted; on any other text the facts mean nothing. Walks without
 * recursion, since a text may nest as deep as it likes.
 */
export function scanJsonText(text: string): JsonTextFacts {
  // One entry for each open object (the names met so far) or list (null).
  const open: Array<Set<string> | null> = [];
  let expectName = false;
  let duplicateName = false;
  let numberRewritten = false;
  let depth = 0;
  let i = 0;
  while (i < text.length) {
    const c = text.charCodeAt(i);
    if (c === QUOTE) {
      let end = i + 1;
      let escaped = false;
      for (;;) {
        stringEnd.lastIndex = end;
        const found = stringEnd.exec(text)!;
        if (text.charCodeAt(found.index) === BACKSLASH) {
          escaped = true;
          end = found.index + 2;
          continue;
        }
        end = found.index;
        break;
      }
      if (expectName) {
        const names = open[open.length - 1]!;
        const name = escaped
          ? (JSON.parse(text.slice(i, end + 1)) as string)
          : text.slice(i + 1, end);
        if (names.has(name)) duplicateName = true;
        else names.add(name);
        expectName = false;
      }
      i = end + 1;
      continue;
    }
    switch (c) {
      case 0x7b: // {
        open.push(new Set());
        depth = Math.max(depth, open.length);
        expectName = true;
        i++;
        continue;
      case 0x5b: // [
        open.push(null);
        depth = Math.max(depth, open.length);
        i++;
        continue;
      case 0x7d: // }
      case 0x5d: // ]
        open.pop();
        i++;
        continue;
      case 0x2c: // ,
        expectName = open[open.length - 1] instanceof Set;
        i++;
        continue;
    }
    if (c === 0x2d || (c >= 0x30 && c <= 0x39)) {
      numberChars.lastIndex = i;
      numberChars.exec(text);
      const end = numberChars.lastIndex;
      const written = text.slice(i, end);
      if (JSON.stringify(Number(written)) !== written) numberRewritten = true;
      i = end;
      continue;
    }
    // Whitespace, colons and the letters of true, false and null.
    i++;
  }
  return { duplicateName, numberRewritten, depth };
}
