import { afterEach, describe, expect, it } from "vitest";
import { onlyAppended } from "./layoutRecords";

// A row list holding two items, each with a field inside, watched as the move animation
// watches it; `later` is an item appended in an earlier batch, already measured as appended.
function rowList() {
  const list = document.createElement("section");
  const item = (name: string) => {
    const element = document.createElement("div");
    element.className = "row-item";
    element.dataset.name = name;
    element.append(document.createElement("input"));
    return element;
  };
  const first = item("first");
  const later = item("later");
  list.append(first, later);
  document.body.append(list);
  const observer = new MutationObserver(() => {});
  observer.observe(list, {
    subtree: true,
    childList: true,
    attributes: true,
    attributeOldValue: true,
    characterData: true,
    characterDataOldValue: true,
  });
  return { list, first, later, item, observer };
}

type Fixture = ReturnType<typeof rowList>;

afterEach(() => {
  document.body.replaceChildren();
});

describe("onlyAppended", () => {
  it.each<[string, (f: Fixture) => void, boolean]>([
    ["items appended at the end", (f) => f.list.append(f.item("new"), f.item("newer")), true],
    [
      "items appended, then sized inside",
      (f) => {
        const added = f.item("new");
        f.list.append(added);
        added.querySelector("input")!.style.width = "10ch";
      },
      true,
    ],
    [
      "a size set inside an item appended before",
      (f) => (f.later.querySelector("input")!.style.width = "10ch"),
      true,
    ],
    [
      "items appended before the drag ghost",
      (f) => {
        const ghost = document.createElement("div");
        ghost.className = "dragging";
        f.list.append(ghost);
        f.observer.takeRecords();
        f.list.insertBefore(f.item("new"), ghost);
      },
      true,
    ],
    [
      "a size set inside an item measured with the rest",
      (f) => (f.first.querySelector("input")!.style.width = "10ch"),
      false,
    ],
    ["an item put in before another", (f) => f.list.insertBefore(f.item("new"), f.later), false],
    ["an item taken out", (f) => f.later.remove(), false],
    [
      "items appended and an item measured with the rest changed",
      (f) => {
        f.list.append(f.item("new"));
        f.first.dataset.name = "changed";
      },
      false,
    ],
  ])("%s", (_, act, expected) => {
    const fixture = rowList();
    const appended = new Set<Node>([fixture.later]);
    act(fixture);
    expect(onlyAppended(fixture.observer.takeRecords(), fixture.list, appended)).toBe(expected);
  });

  it("adds the items appended now to those appended before", () => {
    const { list, later, item, observer } = rowList();
    const appended = new Set<Node>([later]);
    const added = [item("new"), item("newer")];
    list.append(...added);
    expect(onlyAppended(observer.takeRecords(), list, appended)).toBe(true);
    expect([...appended]).toEqual([later, ...added]);
  });

  it("is false when nothing was appended, now or before", () => {
    const { list, observer } = rowList();
    expect(onlyAppended(observer.takeRecords(), list, new Set())).toBe(false);
  });
});
