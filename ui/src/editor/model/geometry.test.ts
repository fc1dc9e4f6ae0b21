import { describe, expect, it } from "vitest";
import {
  counterRadius,
  hitTest,
  markBounds,
  markHandles,
  moveMark,
  resizeMark,
  resizeRect,
} from "./geometry";
import type { Mark, Point, Rect } from "./types";

const noBoxes = (): Rect | undefined => undefined;
const box = (x: number, y: number, width: number, height: number): Rect => ({
  x,
  y,
  width,
  height,
});

const outlineRect: Mark = {
  id: "r",
  kind: "rect",
  rect: box(0, 0, 100, 100),
  color: "#e5383b",
  size: 4,
  fill: "outline",
};
const outlineOval: Mark = { ...outlineRect, kind: "oval" };
const filledRect: Mark = { ...outlineRect, fill: "filled" };
const smallRing: Mark = { ...outlineRect, rect: box(0, 0, 10, 10) };
const arrow: Mark = {
  id: "a",
  kind: "arrow",
  from: { x: 0, y: 0 },
  to: { x: 100, y: 0 },
  color: "#e5383b",
  size: 4,
  arrowStyle: "solid",
};
const zeroLine: Mark = {
  id: "l",
  kind: "line",
  from: { x: 50, y: 50 },
  to: { x: 50, y: 50 },
  color: "#e5383b",
  size: 2,
  dashed: false,
};
const dot: Mark = {
  id: "f",
  kind: "freehand",
  points: [{ x: 5, y: 5 }],
  color: "#e5383b",
  size: 4,
};
const stroke: Mark = {
  ...dot,
  points: [
    { x: 0, y: 0 },
    { x: 50, y: 0 },
    { x: 50, y: 50 },
  ],
};
const counter: Mark = {
  id: "c",
  kind: "counter",
  center: { x: 100, y: 100 },
  color: "#e5383b",
  size: 4,
  value: 1,
};
const text: Mark = {
  id: "t",
  kind: "text",
  origin: { x: 20, y: 30 },
  text: "",
  color: "#e5383b",
  size: 20,
  textStyle: "plain",
};
const spotlight: Mark = { id: "s", kind: "spotlight", rect: box(10, 10, 20, 20) };

describe("hitTest", () => {
  it.each<[string, Mark, Point, number, boolean]>([
    ["ring: middle misses", outlineRect, { x: 50, y: 50 }, 1, false],
    ["ring: inside the stroke hits", outlineRect, { x: 5, y: 50 }, 1, true],
    ["ring: outer edge hits", outlineRect, { x: -10, y: 50 }, 1, true],
    ["ring: beyond the outer edge misses", outlineRect, { x: -10.5, y: 50 }, 1, false],
    ["ring: inner edge misses", outlineRect, { x: 10, y: 50 }, 1, false],
    ["oval ring: corner outside the ellipse hits", outlineOval, { x: 2, y: 2 }, 1, true],
    ["oval ring: middle misses", outlineOval, { x: 50, y: 50 }, 1, false],
    ["small ring: middle hits, inset is negative", smallRing, { x: 5, y: 5 }, 1, true],
    ["small ring: grown box edge hits", smallRing, { x: 20, y: -10 }, 1, true],
    ["filled: middle hits", filledRect, { x: 50, y: 50 }, 1, true],
    ["filled: 6 outside hits", filledRect, { x: 106, y: 50 }, 1, true],
    ["filled: 6.1 outside misses", filledRect, { x: 106.1, y: 50 }, 1, false],
    ["arrow: within tolerance + width", arrow, { x: 50, y: 10 }, 1, true],
    ["arrow: beyond tolerance + width", arrow, { x: 50, y: 10.1 }, 1, false],
    ["arrow: width scales with the document", arrow, { x: 50, y: 14 }, 2, true],
    ["arrow: beyond its tip", arrow, { x: 111, y: 0 }, 1, false],
    ["zero-length line: near its point", zeroLine, { x: 57, y: 50 }, 1, true],
    ["zero-length line: too far", zeroLine, { x: 58.1, y: 50 }, 1, false],
    ["single-point freehand: never", dot, { x: 5, y: 5 }, 1, false],
    ["freehand: on its second segment", stroke, { x: 55, y: 25 }, 1, true],
    ["freehand: across the open corner", stroke, { x: 20, y: 30 }, 1, false],
    ["counter: square corner outside the disc", counter, { x: 62, y: 62 }, 2, true],
    ["counter: outside the square", counter, { x: 53, y: 100 }, 2, false],
    ["undrawn text: at its origin", text, { x: 26, y: 30 }, 1, true],
    ["undrawn text: beyond tolerance", text, { x: 27, y: 30 }, 1, false],
    ["spotlight counts as filled", spotlight, { x: 20, y: 20 }, 1, true],
  ])("%s", (_name, mark, p, scale, hit) => {
    expect(hitTest(mark, p, 6, noBoxes, scale)).toBe(hit);
  });

  it("tests a drawn text on the box the renderer recorded", () => {
    const lookup = (m: Mark): Rect | undefined => (m.id === "t" ? box(20, 30, 100, 25) : undefined);
    expect(hitTest(text, { x: 110, y: 50 }, 6, lookup, 1)).toBe(true);
    expect(hitTest(text, { x: 110, y: 50 }, 6, noBoxes, 1)).toBe(false);
  });
});

describe("bounds and handles", () => {
  it("gives a counter of size 4 at scale 2 a radius of 40", () => {
    expect(counterRadius(4, 2)).toBe(40);
    expect(markBounds(counter, noBoxes, 2)).toEqual(box(60, 60, 80, 80));
  });
  it("gives a single-point freehand mark bounds of size 0 at its point", () => {
    expect(markBounds(dot, noBoxes, 1)).toEqual(box(5, 5, 0, 0));
  });
  it("orders handles so the first in reach wins", () => {
    expect(markHandles(spotlight).map((h) => h.name)).toEqual([
      "nw",
      "n",
      "ne",
      "e",
      "se",
      "s",
      "sw",
      "w",
    ]);
    expect(markHandles(spotlight)[4]?.point).toEqual({ x: 30, y: 30 });
    expect(markHandles(arrow).map((h) => h.name)).toEqual(["start", "end"]);
    expect(markHandles(counter)).toEqual([]);
  });
});

describe("resizing and moving", () => {
  it.each<[string, Point, Rect]>([
    ["e", { x: 80, y: 120 }, box(80, 100, 20, 50)],
    ["se", { x: 100, y: 100 }, box(100, 100, 0, 0)],
    ["nw", { x: 90, y: 90 }, box(90, 90, 60, 60)],
    ["n", { x: 0, y: 200 }, box(100, 150, 50, 50)],
    ["w", { x: 160, y: 0 }, box(150, 100, 10, 50)],
    ["sw", { x: 110, y: 160 }, box(110, 100, 40, 60)],
  ])("resizes (100, 100, 50, 50) by %s to %j", (handle, p, expected) => {
    expect(resizeRect(box(100, 100, 50, 50), handle as "e", p)).toEqual(expected);
  });
  it("moves one end of a segment and leaves handle-less marks alone", () => {
    expect(resizeMark(arrow, "start", { x: 5, y: 5 })).toMatchObject({
      from: { x: 5, y: 5 },
      to: { x: 100, y: 0 },
    });
    expect(resizeMark(arrow, "end", { x: 5, y: 5 })).toMatchObject({
      from: { x: 0, y: 0 },
      to: { x: 5, y: 5 },
    });
    expect(resizeMark(counter, "se", { x: 0, y: 0 })).toBe(counter);
  });
  it("moves every point of every kind without changing the original", () => {
    expect(moveMark(stroke, 1, 2)).toMatchObject({
      points: [
        { x: 1, y: 2 },
        { x: 51, y: 2 },
        { x: 51, y: 52 },
      ],
    });
    expect(moveMark(spotlight, -20, 1000)).toMatchObject({ rect: box(-10, 1010, 20, 20) });
    expect(moveMark(text, 1, 1)).toMatchObject({ origin: { x: 21, y: 31 } });
    expect(spotlight).toMatchObject({ rect: box(10, 10, 20, 20) });
  });
});
