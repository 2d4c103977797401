// One property over generated board files: whatever the reader takes as undamaged comes back
// from a save as the same values (member names, their order, number texts, depth), in a text
// within a fixed multiple of the one read. The files are made to tempt the reader: duplicated
// names, number texts that do not come back the same, values nested past the kept depth.
import { defaultAppData } from "../model";
import { serializeAppData } from "./boardFileForm";
import { scanJsonText } from "./jsonText";
import { examineBoardFile, MAX_KEPT_DEPTH } from "./readBoardFile";

/** A small seeded generator, so that a failing case can be run again. */
function random(seed: number) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (n: number) => Math.floor(next() * n);
  const pick = <T>(list: readonly T[]): T => list[int(list.length)];
  return { next, int, pick };
}

type Random = ReturnType<typeof random>;

const SAME_NUMBERS = ["0", "1", "-3", "0.5", "1e+21", "123456", "-2.5e-7"];
const OTHER_NUMBERS = ["-0", "1.0", "12345678901234567890", "1E5", "1e400", "0.10"];
const STRINGS = ["", "a", "Ä ö", "line\\nbreak", 'quote \\" and \\\\', "\\u0000", "😀", "\\ud800"];

function stringText(r: Random): string {
  return `"${r.pick(STRINGS)}"`;
}

/** A value's text, with objects and lists nested `depth` levels more at most. */
function valueText(r: Random, depth: number, faults: boolean): string {
  const kind = depth > 0 ? r.int(6) : r.int(4);
  switch (kind) {
    case 0:
      return faults && r.next() < 0.05 ? r.pick(OTHER_NUMBERS) : r.pick(SAME_NUMBERS);
    case 1:
      return stringText(r);
    case 2:
      return r.pick(["true", "false", "null"]);
    case 3:
      return "[]";
    case 4: {
      const n = 1 + r.int(3);
      return `[${Array.from({ length: n }, () => valueText(r, depth - 1, faults)).join(",")}]`;
    }
    default: {
      const names = Array.from({ length: 1 + r.int(3) }, (_, i) => `k${i}`);
      if (faults && r.next() < 0.05) names.push(names[0]);
      return `{${names.map((name) => `"${name}":${valueText(r, depth - 1, faults)}`).join(",")}}`;
    }
  }
}

/** A deep value: a chain of lists, sometimes past the depth the board keeps. */
function chainText(r: Random): string {
  const depth = 1 + r.int(MAX_KEPT_DEPTH + 4);
  return "[".repeat(depth) + valueText(r, 0, false) + "]".repeat(depth);
}

let ids = 0;

function rowText(r: Random, faults: boolean): string {
  const members = [
    `"id":"r${ids++}"`,
    `"type":"${r.pick(["full", "note", "checklist", "link"])}"`,
    `"title":${stringText(r)}`,
    `"text":${stringText(r)}`,
    `"checked":${r.pick(["true", "false"])}`,
    `"color":${r.pick(["null", '"#22c55e"'])}`,
    `"linkKind":"${r.pick(["url", "file"])}"`,
  ];
  if (r.next() < 0.5) members.push(`"extra":${valueText(r, 1 + r.int(4), faults)}`);
  if (r.next() < 0.2) members.push(`"deep":${chainText(r)}`);
  if (faults && r.next() < 0.03) members.push(`"title":${stringText(r)}`);
  return `{"kind":"row","row":{${members.join(",")}}}`;
}

function itemsText(r: Random, faults: boolean, level: number): string {
  const items = Array.from({ length: r.int(4) }, () => {
    if (level < 2 && r.next() < 0.3) {
      const children = itemsText(r, faults, level + 1);
      return (
        `{"kind":"group","group":{"id":"g${ids++}","title":${stringText(r)},` +
        `"color":"#8b5cf6","collapsed":${r.pick(["true", "false"])},"children":${children}}}`
      );
    }
    return rowText(r, faults);
  });
  return `[${items.join(",")}]`;
}

function boardFileText(r: Random): string {
  const faults = r.next() < 0.5;
  const members = [
    `"appTitle":${stringText(r)}`,
    `"items":${itemsText(r, faults, 0)}`,
    `"theme":"${r.pick(["light", "dark"])}"`,
    `"rowScale":${r.pick(["1", "0.85", "1.4", "1.25"])}`,
    `"dropShadowsEnabled":${r.pick(["true", "false"])}`,
  ];
  if (faults && r.next() < 0.1) members.push(`"appTitle":${stringText(r)}`);
  const text = `{${members.join(",")}}`;
  // Some as a person or another program lays them out: the multiple must hold for those too.
  return r.next() < 0.3 ? JSON.stringify(JSON.parse(text), null, 1) : text;
}

/** Every member name as written, in order: a name a parse drops is still here. */
function memberNames(text: string): string[] {
  return [...text.matchAll(/"((?:[^"\\]|\\.)*)"\s*:/g)].map((match) => match[1]);
}

/** The texts of the numbers, in order, strings left out. */
function numberTexts(text: string): string[] {
  return text.replace(/"(?:[^"\\]|\\.)*"/g, '""').match(/-?\d[\d.eE+-]*/g) ?? [];
}

/** Each output line is at most its indentation more than what it carries of the input. */
const SIZE_MULTIPLE = 2 * MAX_KEPT_DEPTH + 4;

describe("the saved text of a board file read as undamaged", () => {
  it("parses back to the same values and stays within a fixed multiple of the text read", () => {
    const r = random(20261216);
    let undamaged = 0;
    for (let i = 0; i < 400; i++) {
      const text = boardFileText(r);
      const { values, because } = examineBoardFile(new TextEncoder().encode(text));
      if (because !== null) continue;
      undamaged++;
      const saved = serializeAppData({ ...defaultAppData(), ...values });
      // Names, their order and number texts alike: both texts laid out the same way.
      expect(JSON.stringify(JSON.parse(saved)), text).toBe(JSON.stringify(JSON.parse(text)));
      expect(memberNames(saved), text).toEqual(memberNames(text));
      expect(scanJsonText(saved).depth, text).toBe(scanJsonText(text).depth);
      expect(scanJsonText(saved).depth, text).toBeLessThanOrEqual(MAX_KEPT_DEPTH);
      expect(numberTexts(saved), text).toEqual(numberTexts(text));
      expect(saved.length, text).toBeLessThanOrEqual(SIZE_MULTIPLE * text.length);
    }
    // The generator must leave enough files undamaged for the property to say something.
    expect(undamaged).toBeGreaterThan(100);
  });
});
