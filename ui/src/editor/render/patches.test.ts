import { describe, expect, it } from "vitest";
import { newDocument } from "../model/marks";
import type { EditorDocument, Mark, Rect } from "../model/types";
import type { Box } from "./box";
import { exportBody, packPatches, renderedPixels } from "./export";
import { keepingMeasure } from "./marks";
import { patchBoxes, patchTile } from "./patches";
import { nodeHost, patternImage, pixels } from "../../../tests/node-host";

const rect = (x: number, y: number, width: number, height: number): Rect => ({
  x,
  y,
  width,
  height,
});

const image = patternImage(900, 600);
const measure = keepingMeasure(image);

// One of every mark that draws on its own, each away from the others, and long ones across the
// picture, whose bounding boxes hold far more than their ink.
const marks: Mark[] = [
  {
    id: "a",
    kind: "arrow",
    from: { x: 40, y: 560 },
    to: { x: 860, y: 40 },
    color: "#e5383b",
    size: 6,
    arrowStyle: "solid",
  },
  {
    id: "l",
    kind: "line",
    from: { x: 30, y: 30 },
    to: { x: 400, y: 300 },
    color: "#222",
    size: 3,
    dashed: true,
  },
  {
    id: "f",
    kind: "freehand",
    points: Array.from({ length: 60 }, (_, i) => ({
      x: 100 + i * 12,
      y: 300 + 250 * Math.sin(i / 6),
    })),
    color: "#3a86ff",
    size: 5,
  },
  {
    id: "r",
    kind: "rect",
    rect: rect(600, 200, 220, 140),
    color: "#00ff00",
    size: 4,
    fill: "outline",
  },
  { id: "o", kind: "oval", rect: rect(60, 80, 90, 60), color: "#ff00ff", size: 4, fill: "filled" },
  { id: "h", kind: "highlight", rect: rect(500, 500, 120, 30), color: "#ffff00" },
  { id: "c", kind: "conceal", rect: rect(300, 100, 80, 50), mode: "blur" },
  { id: "k", kind: "counter", center: { x: 700, y: 520 }, color: "#e5383b", size: 5, value: 12 },
  {
    id: "t",
    kind: "text",
    origin: { x: 420, y: 330 },
    text: "Beschriftung",
    color: "#ffffff",
    size: 14,
    textStyle: "label",
  },
];

function inBoxes(boxes: readonly Box[], x: number, y: number): boolean {
  return boxes.some((b) => x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1);
}

// Every pixel of the export outside the boxes is the image's own.
function untouchedOutside(doc: EditorDocument, boxes: readonly Box[]): boolean {
  const { crop } = doc;
  const exported = renderedPixels(image.canvas, doc, nodeHost).read({
    x0: 0,
    y0: 0,
    x1: crop.width,
    y1: crop.height,
  });
  const plain = pixels(image, crop.x, crop.y, crop.width, crop.height);
  for (let y = 0; y < crop.height; y += 1)
    for (let x = 0; x < crop.width; x += 1) {
      if (inBoxes(boxes, x, y)) continue;
      const i = (y * crop.width + x) * 4;
      for (let c = 0; c < 4; c += 1) if (exported[i + c] !== plain[i + c]) return false;
    }
  return true;
}

const area = (boxes: readonly Box[]) =>
  boxes.reduce((sum, b) => sum + (b.x1 - b.x0) * (b.y1 - b.y0), 0);

describe("patchBoxes", () => {
  // Small tiles, so that this many marks on a small picture stay below the share limit.
  it.each<[string, Rect, number]>([
    ["the whole image", rect(0, 0, 900, 600), 1],
    ["a crop off the tile grid", rect(37, 21, 801, 555), 1],
    [
      "the whole image at scale 2, whose shadows and strokes reach further",
      rect(0, 0, 900, 600),
      2,
    ],
  ])("holds every pixel the marks change, in %s", (_name, crop, scale) => {
    const doc: EditorDocument = { ...newDocument(900, 600, scale), crop, marks };
    const boxes = patchBoxes(doc, measure, 16);
    expect(boxes).not.toBeNull();
    expect(untouchedOutside(doc, boxes ?? [])).toBe(true);
    for (const b of boxes ?? []) {
      expect(b.x0 >= 0 && b.y0 >= 0 && b.x1 <= crop.width && b.y1 <= crop.height).toBe(true);
      expect(b.x1 > b.x0 && b.y1 > b.y0).toBe(true);
    }
  });

  it.each(["a", "f"])("follows a long mark across the picture, not its bounding box (%s)", (id) => {
    const doc: EditorDocument = {
      ...newDocument(900, 600, 1),
      marks: marks.filter((m) => m.id === id),
    };
    const boxes = patchBoxes(doc, measure);
    expect(untouchedOutside(doc, boxes ?? [])).toBe(true);
    // Their bounding boxes hold 80 % and more of the picture.
    expect(area(boxes ?? [])).toBeLessThan(0.5 * 900 * 600);
  });

  it("joins equal rows of tiles into one box and leaves untouched rows out", () => {
    const doc: EditorDocument = {
      ...newDocument(900, 600, 1),
      marks: [
        {
          id: "o",
          kind: "oval",
          rect: rect(10, 10, 100, 150),
          color: "#000",
          size: 1,
          fill: "filled",
        },
      ],
    };
    expect(patchBoxes(doc, measure)).toEqual([
      { x0: 0, y0: 0, x1: 2 * patchTile, y1: 3 * patchTile },
    ]);
    expect(patchBoxes({ ...doc, marks: [] }, measure)).toEqual([]);
  });

  it.each<[string, EditorDocument]>([
    [
      "a spotlight, which dims all the rest",
      {
        ...newDocument(900, 600, 1),
        marks: [{ id: "s", kind: "spotlight", rect: rect(10, 10, 20, 20) }],
      },
    ],
    [
      "marks over most of the image",
      {
        ...newDocument(900, 600, 1),
        marks: [
          {
            id: "r",
            kind: "rect",
            rect: rect(0, 0, 900, 600),
            color: "#000",
            size: 1,
            fill: "filled",
          },
        ],
      },
    ],
    ["a crop between pixels", { ...newDocument(900, 600, 1), crop: rect(0.5, 0, 100, 100) }],
  ])("is none for %s: the image goes whole", (_name, doc) => {
    expect(patchBoxes(doc, measure)).toBeNull();
  });
});

describe("exportBody", () => {
  it("sends the boxes' pixels as RGB when the image is opaque, else the whole image", () => {
    const doc: EditorDocument = {
      ...newDocument(900, 600, 1),
      marks: marks.filter((m) => m.id === "r" || m.id === "t"),
    };
    const pixelsOf = renderedPixels(image.canvas, doc, nodeHost);
    const sent = exportBody(pixelsOf, doc, true);
    expect(sent.kind).toBe("patches");
    if (sent.kind !== "patches") return;
    expect(sent.alpha).toBe(false);
    expect(sent.body.length).toBe(area(sent.boxes) * 3);
    const [first] = sent.boxes;
    const rgba = pixelsOf.read(first as Box);
    expect(Array.from(sent.body.subarray(0, 6))).toEqual([
      rgba[0],
      rgba[1],
      rgba[2],
      rgba[4],
      rgba[5],
      rgba[6],
    ]);
    expect(exportBody(pixelsOf, doc, false).kind).toBe("image");
  });
});

describe("packPatches", () => {
  it("keeps straight RGBA once any pixel is not opaque", () => {
    const opaque = new Uint8ClampedArray([1, 2, 3, 255]);
    const clear = new Uint8ClampedArray([4, 5, 6, 0, 7, 8, 9, 255]);
    expect(packPatches([opaque])).toEqual({ body: new Uint8Array([1, 2, 3]), alpha: false });
    expect(packPatches([opaque, clear])).toEqual({
      body: new Uint8Array([1, 2, 3, 255, 4, 5, 6, 0, 7, 8, 9, 255]),
      alpha: true,
    });
    expect(packPatches([])).toEqual({ body: new Uint8Array(0), alpha: false });
  });
});
