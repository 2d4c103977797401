import { renderHook } from "@testing-library/react";
import { useFarItems } from "./useFarItems";

// An IntersectionObserver whose reports the test gives: `report(element, near)`.
class FakeObserver {
  static last: FakeObserver | null = null;
  readonly watched = new Set<Element>();
  readonly options: IntersectionObserverInit | undefined;
  constructor(
    private readonly callback: IntersectionObserverCallback,
    options?: IntersectionObserverInit,
  ) {
    this.options = options;
    FakeObserver.last = this;
  }
  observe(element: Element) {
    this.watched.add(element);
  }
  unobserve(element: Element) {
    this.watched.delete(element);
  }
  disconnect() {
    this.watched.clear();
  }
  report(target: Element, isIntersecting: boolean) {
    const entry = { target, isIntersecting } as IntersectionObserverEntry;
    this.callback([entry], this as unknown as IntersectionObserver);
  }
}

beforeEach(() => {
  vi.stubGlobal("IntersectionObserver", FakeObserver);
});
afterEach(() => {
  vi.unstubAllGlobals();
});

function setup(ids: string[]) {
  const list = { current: document.createElement("section") };
  let elements = new Map(ids.map((id) => [id, document.createElement("div")]));
  const hook = renderHook(() => useFarItems(list, () => elements.values()));
  const observer = FakeObserver.last!;
  return {
    ...hook,
    list,
    observer,
    element: (id: string) => elements.get(id)!,
    setElements(next: string[]) {
      const kept = elements;
      elements = new Map(next.map((id) => [id, kept.get(id) ?? document.createElement("div")]));
      hook.rerender();
    },
  };
}

describe("useFarItems", () => {
  it("watches every root item within one view's height of the row list's view", () => {
    const { observer, list, element } = setup(["a", "b"]);
    expect(observer.options).toEqual({ root: list.current, rootMargin: "100% 0px" });
    expect([...observer.watched]).toEqual([element("a"), element("b")]);
  });

  it("marks an item as it goes far and takes the mark off as it comes near", () => {
    const { observer, element } = setup(["a", "b"]);
    observer.report(element("b"), false);
    expect(element("b").hasAttribute("data-far")).toBe(true);
    expect(element("a").hasAttribute("data-far")).toBe(false);
    observer.report(element("b"), true);
    expect(element("b").hasAttribute("data-far")).toBe(false);
  });

  it("watches items drawn later and lets go of items no longer drawn, unmarked", () => {
    const { observer, element, setElements } = setup(["a", "b"]);
    const b = element("b");
    observer.report(b, false);
    setElements(["a", "c"]);
    expect([...observer.watched]).toEqual([element("a"), element("c")]);
    expect(b.hasAttribute("data-far")).toBe(false);
  });

  it("takes every mark off when the board view goes", () => {
    const { observer, element, unmount } = setup(["a"]);
    observer.report(element("a"), false);
    unmount();
    expect(element("a").hasAttribute("data-far")).toBe(false);
    expect(observer.watched.size).toBe(0);
  });
});
