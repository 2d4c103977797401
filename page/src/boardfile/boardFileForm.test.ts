import type { AppData, BoardItem } from "../model";
import { row } from "../test/boards";
import { serializeAppData } from "./boardFileForm";

const lines = (...text: string[]) => text.join("\n");

function board(fields: Partial<AppData>): AppData {
  return {
    appTitle: "Title",
    items: [],
    theme: "light",
    rowScale: 1,
    dropShadowsEnabled: false,
    ...fields,
  };
}

const rowLines = (r: Record<string, string>, indent = "    ") => [
  `${indent}{`,
  `${indent}  "kind": "row",`,
  `${indent}  "row": {`,
  `${indent}    "id": "${r.id}",`,
  `${indent}    "type": "${r.type ?? "full"}",`,
  `${indent}    "title": ${r.title ?? '"Section 1"'},`,
  `${indent}    "text": ${r.text ?? '""'},`,
  `${indent}    "checked": false,`,
  `${indent}    "color": ${r.color ?? "null"},`,
  `${indent}    "linkKind": "url"`,
  `${indent}  }`,
  `${indent}}`,
];

const settings = (rowScale = "1", theme = "light", shadows = "false") => [
  `  "theme": "${theme}",`,
  `  "rowScale": ${rowScale},`,
  `  "dropShadowsEnabled": ${shadows}`,
  "}",
];

describe("serializeAppData", () => {
  it.each<{ name: string; data: AppData; text: string }>([
    {
      name: "one empty group above one full row",
      data: board({
        items: [
          {
            kind: "group",
            group: {
              id: "8d2f6c1a-4b7e-4e3a-9c5d-0f1e2d3c4b5a",
              title: "Group 1",
              color: "#8b5cf6",
              collapsed: false,
              children: [],
            },
          },
          row("2a7c9e41-6d3b-4f85-a1c0-b9e8d7f6a5c4", {
            title: "Section 1",
            text: "Placeholder content for this row...",
          }),
        ],
      }),
      text: lines(
        "{",
        '  "appTitle": "Title",',
        '  "items": [',
        "    {",
        '      "kind": "group",',
        '      "group": {',
        '        "id": "8d2f6c1a-4b7e-4e3a-9c5d-0f1e2d3c4b5a",',
        '        "title": "Group 1",',
        '        "color": "#8b5cf6",',
        '        "collapsed": false,',
        '        "children": []',
        "      }",
        "    },",
        "    {",
        '      "kind": "row",',
        '      "row": {',
        '        "id": "2a7c9e41-6d3b-4f85-a1c0-b9e8d7f6a5c4",',
        '        "type": "full",',
        '        "title": "Section 1",',
        '        "text": "Placeholder content for this row...",',
        '        "checked": false,',
        '        "color": null,',
        '        "linkKind": "url"',
        "      }",
        "    }",
        "  ],",
        '  "theme": "light",',
        '  "rowScale": 1,',
        '  "dropShadowsEnabled": false',
        "}",
      ),
    },
    {
      name: "an empty board with the settings changed",
      data: board({ appTitle: "", theme: "dark", rowScale: 1.4, dropShadowsEnabled: true }),
      text: lines("{", '  "appTitle": "",', '  "items": [],', ...settings("1.4", "dark", "true")),
    },
    {
      name: "non-ASCII letters stand as themselves",
      data: board({
        appTitle: "Café – Übersicht 日本 😀",
        items: [row("a", { title: '"Ärger"' })],
      }),
      text: lines(
        "{",
        '  "appTitle": "Café – Übersicht 日本 😀",',
        '  "items": [',
        ...rowLines({ id: "a", title: '"\\"Ärger\\""' }),
        "  ],",
        ...settings(),
      ),
    },
    {
      name: "a two-line note and the other characters JSON escapes",
      data: board({
        items: [
          row("n", {
            type: "note",
            title: "",
            text: "first\nsecond\r\t\b\f\\ \u0001\u001f\ud800",
          }),
        ],
      }),
      text: lines(
        "{",
        '  "appTitle": "Title",',
        '  "items": [',
        ...rowLines({
          id: "n",
          type: "note",
          title: '""',
          text: '"first\\nsecond\\r\\t\\b\\f\\\\ \\u0001\\u001f\\ud800"',
        }),
        "  ],",
        ...settings(),
      ),
    },
    ...[0.85, 1.05, 1, 3, -2.5, 1e-7].map((rowScale) => ({
      name: `row size ${rowScale}`,
      data: board({ rowScale }),
      text: lines("{", '  "appTitle": "Title",', '  "items": [],', ...settings(String(rowScale))),
    })),
    {
      name: "a coloured row beside one without a colour",
      data: board({
        items: [
          row("c", { title: "Section 1", color: "#ef4444" }),
          row("d", { title: "Section 1" }),
        ],
      }),
      text: lines(
        "{",
        '  "appTitle": "Title",',
        '  "items": [',
        ...rowLines({ id: "c", color: '"#ef4444"' }).map((l, i, all) =>
          i === all.length - 1 ? `${l},` : l,
        ),
        ...rowLines({ id: "d" }),
        "  ],",
        ...settings(),
      ),
    },
    {
      name: "members the page does not use are carried through, top-level extras are not",
      data: {
        ...board({
          items: [
            {
              kind: "group",
              group: {
                id: "g",
                title: "G",
                color: "#3b82f6",
                collapsed: true,
                children: [
                  {
                    ...row("r", { title: "Section 1" }),
                    note: [1, { a: null }],
                  } as unknown as BoardItem,
                ],
                icon: "star",
              },
              pinned: true,
            } as BoardItem,
          ],
        }),
        version: 2,
      } as AppData,
      text: lines(
        "{",
        '  "appTitle": "Title",',
        '  "items": [',
        "    {",
        '      "kind": "group",',
        '      "group": {',
        '        "id": "g",',
        '        "title": "G",',
        '        "color": "#3b82f6",',
        '        "collapsed": true,',
        '        "children": [',
        ...rowLines({ id: "r" }, "          ").slice(0, -2),
        "            },",
        '            "note": [',
        "              1,",
        "              {",
        '                "a": null',
        "              }",
        "            ]",
        "          }",
        "        ],",
        '        "icon": "star"',
        "      },",
        '      "pinned": true',
        "    }",
        "  ],",
        ...settings(),
      ),
    },
  ])("$name", ({ data, text }) => {
    expect(serializeAppData(data)).toBe(text);
  });
});
