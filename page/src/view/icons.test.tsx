import { render } from "@testing-library/react";
import type { ComponentType } from "react";
import * as icons from "./icons";
import type { IconProps } from "./icons";

type Kind = "line" | "dot";

// Every icon with the size it has at most of its places and how it is drawn.
const TABLE: [string, ComponentType<IconProps>, number, Kind][] = [
  ["GripIcon", icons.GripIcon, 14, "dot"],
  ["ThreeDotsIcon", icons.ThreeDotsIcon, 14, "dot"],
  ["CheckMarkIcon", icons.CheckMarkIcon, 14, "line"],
  ["PencilIcon", icons.PencilIcon, 14, "line"],
  ["PencilOverLineIcon", icons.PencilOverLineIcon, 18, "line"],
  ["ChainLinkIcon", icons.ChainLinkIcon, 16, "line"],
  ["CopyIcon", icons.CopyIcon, 14, "line"],
  ["PlusIcon", icons.PlusIcon, 14, "line"],
  ["CrossIcon", icons.CrossIcon, 16, "line"],
  ["SlashIcon", icons.SlashIcon, 12, "line"],
  ["ChevronIcon", icons.ChevronIcon, 14, "line"],
  ["PinIcon", icons.PinIcon, 18, "line"],
  ["GearIcon", icons.GearIcon, 18, "line"],
  ["NewRowIcon", icons.NewRowIcon, 18, "line"],
  ["NewNoteIcon", icons.NewNoteIcon, 18, "line"],
  ["NewChecklistIcon", icons.NewChecklistIcon, 18, "line"],
  ["NewGroupIcon", icons.NewGroupIcon, 18, "line"],
];

function svgOf(Icon: ComponentType<IconProps>, props: IconProps = {}): SVGSVGElement {
  const { container } = render(<Icon {...props} />);
  return container.querySelector("svg")!;
}

describe("icons", () => {
  it("covers every exported icon", () => {
    expect(TABLE.map(([name]) => name).sort()).toEqual(Object.keys(icons).sort());
  });

  it.each(TABLE)("%s is a decorative 24 by 24 image in the text colour", (_, Icon, size, kind) => {
    const svg = svgOf(Icon);
    expect(svg.getAttribute("viewBox")).toBe("0 0 24 24");
    expect(svg.getAttribute("width")).toBe(String(size));
    expect(svg.getAttribute("height")).toBe(String(size));
    expect(svg.getAttribute("aria-hidden")).toBe("true");
    expect(svg.childElementCount).toBeGreaterThan(0);
    if (kind === "line") {
      expect(svg.getAttribute("fill")).toBe("none");
      expect(svg.getAttribute("stroke")).toBe("currentColor");
      expect(svg.getAttribute("stroke-width")).toBe("2");
      expect(svg.getAttribute("stroke-linecap")).toBe("round");
      expect(svg.getAttribute("stroke-linejoin")).toBe("round");
    } else {
      expect(svg.getAttribute("fill")).toBe("currentColor");
      expect(svg.getAttribute("stroke")).toBe("none");
      expect(svg.querySelectorAll("circle").length).toBe(svg.childElementCount);
    }
  });

  it("lets the caller set size, stroke, class and accessibility attributes", () => {
    const svg = svgOf(icons.CheckMarkIcon, {
      size: 12,
      strokeWidth: 3,
      className: "done",
      "aria-hidden": false,
      "aria-label": "done",
    });
    expect(svg.getAttribute("width")).toBe("12");
    expect(svg.getAttribute("height")).toBe("12");
    expect(svg.getAttribute("stroke-width")).toBe("3");
    expect(svg.getAttribute("class")).toBe("done");
    expect(svg.getAttribute("aria-hidden")).toBe("false");
    expect(svg.getAttribute("aria-label")).toBe("done");
  });
});
