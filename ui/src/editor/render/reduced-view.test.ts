import { describe, expect, it } from "vitest";
import { newDocument } from "../model/marks";
import type { Mark } from "../model/types";
import { createReducer, reduceAbove, reducedImage, reductionFor } from "./reduced-view";
import { nodeHost, pixelAt } from "../../../tests/node-host";

const crop = (width: number, height: number) => ({ x: 0, y: 0, width, height });

describe("reductionFor", () => {
  it.each([
    // crop, view scale, device pixel ratio, factor
    [crop(1920, 1080), 0.1, 1, 1],
    [crop(3840, 2160), 0.05, 2, 1],
    [crop(8192, 4096), 1, 1, 1],
    [crop(8192, 4096), 0.5, 1, 2],
    [crop(8192, 4096), 0.49, 1, 2],
    [crop(8192, 4096), 0.5, 2, 1],
    [crop(16384, 8192), 0.094, 1, 8],
    [crop(16384, 8192), 0.094, 2, 4],
    [crop(16384, 8192), 0.0625, 1, 16],
    [crop(16384, 8192), 0, 1, 1],
  ])("%o at %f view pixels per pixel, ratio %i: %i", (rect, viewScale, ratio, factor) => {
    expect(reductionFor(rect, viewScale, ratio)).toBe(factor);
    // Never fewer canvas pixels than screen pixels.
    expect(viewScale * ratio * factor <= 1 || factor === 1).toBe(true);
  });

  it("leaves a crop of the threshold's size whole", () => {
    expect(reductionFor(crop(reduceAbove, 1), 0.01, 1)).toBe(1);
    expect(reductionFor(crop(reduceAbove + 1, 1), 0.01, 1)).toBe(64);
  });
});

describe("createReducer", () => {
  const p = (x: number, y: number) => ({ x, y });
  const r = { x: 8, y: 16, width: 32, height: 40 };
  const half = { x: 4, y: 8, width: 16, height: 20 };
  const base = { color: "#e5383b", size: 4 };
  const marks: [Mark, Partial<Mark>][] = [
    [
      { id: "a", kind: "arrow", from: p(2, 4), to: p(10, 20), arrowStyle: "solid", ...base },
      { from: p(1, 2), to: p(5, 10) },
    ],
    [
      { id: "l", kind: "line", from: p(2, 4), to: p(6, 8), dashed: true, ...base },
      { from: p(1, 2), to: p(3, 4) },
    ],
    [{ id: "r", kind: "rect", rect: r, fill: "outline", ...base }, { rect: half }],
    [{ id: "o", kind: "oval", rect: r, fill: "filled", ...base }, { rect: half }],
    [{ id: "h", kind: "highlight", rect: r, color: "#ffe74c" }, { rect: half }],
    [{ id: "c", kind: "conceal", rect: r, mode: "pixelate" }, { rect: half }],
    [{ id: "s", kind: "spotlight", rect: r }, { rect: half }],
    [
      { id: "f", kind: "freehand", points: [p(2, 2), p(4, 6)], ...base },
      { points: [p(1, 1), p(2, 3)] },
    ],
    [{ id: "n", kind: "counter", center: p(10, 12), value: 3, ...base }, { center: p(5, 6) }],
    [
      { id: "t", kind: "text", origin: p(6, 2), text: "Hallo", textStyle: "plain", ...base },
      { origin: p(3, 1) },
    ],
  ];

  it("divides every mark's geometry, the crop and the scale, and keeps sizes and colours", () => {
    const doc = { ...newDocument(64, 48, 2), crop: r, marks: marks.map(([m]) => m) };
    const reduced = createReducer(2).document(doc);
    expect(reduced).toEqual({
      width: 32,
      height: 24,
      scale: 1,
      crop: half,
      marks: marks.map(([m, changed]) => ({ ...m, ...changed })),
    });
  });

  it("gives an unchanged mark the same object frame after frame, a changed one a new one", () => {
    const reducer = createReducer(4);
    const [first, second] = marks.map(([m]) => m);
    const doc = { ...newDocument(64, 48, 1), marks: [first!, second!] };
    const a = reducer.document(doc);
    const moved = { ...second!, from: p(0, 0) } as Mark;
    const b = reducer.document({ ...doc, marks: [first!, moved] });
    expect(b.marks[0]).toBe(a.marks[0]);
    expect(b.marks[1]).not.toBe(a.marks[1]);
    expect(b.marks[1]).toMatchObject({ from: p(0, 0) });
    expect(reducer.ui({ editingId: null, selectedId: "a", selection: r })).toEqual({
      editingId: null,
      selectedId: "a",
      selection: { x: 2, y: 4, width: 8, height: 10 },
    });
  });
});

describe("reducedImage", () => {
  it("is the image at the factor's size, rounded up, and its colours where they lie", () => {
    const image = nodeHost.createSurface(33, 16);
    if (image === null) throw new Error("no canvas");
    image.fillStyle = "#ff0000";
    image.fillRect(0, 0, 16, 16);
    image.fillStyle = "#0000ff";
    image.fillRect(16, 0, 17, 16);
    const reduced = reducedImage(image.canvas, 33, 16, 4, nodeHost);
    if (reduced === null) throw new Error("no reduced image");
    expect([reduced.canvas.width, reduced.canvas.height]).toEqual([9, 4]);
    expect([pixelAt(reduced, 1, 2), pixelAt(reduced, 6, 2)]).toEqual([
      [255, 0, 0, 255],
      [0, 0, 255, 255],
    ]);
  });
});
