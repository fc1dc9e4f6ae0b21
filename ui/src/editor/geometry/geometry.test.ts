import { describe, expect, it } from "vitest";
import { constrainSquare, polylineHit, segmentDistance, snapAngle } from "./point";
import { insetRect, integerRect, intersectRect, pointInRect, rectFromPoints } from "./rect";
import { textLayout } from "./text-box";
import type { Point, Rect } from "./types";

const box = (x: number, y: number, width: number, height: number): Rect => ({
  x,
  y,
  width,
  height,
});

describe("constraints", () => {
  it.each<[Point, Point]>([
    [
      { x: 10, y: 3 },
      { x: Math.hypot(10, 3), y: 0 },
    ],
    [
      { x: 3, y: 10 },
      { x: 0, y: Math.hypot(10, 3) },
    ],
    [
      { x: -10, y: -10 },
      { x: -10, y: -10 },
    ],
    [
      { x: 10, y: 4 },
      { x: Math.sqrt(116), y: 0 },
    ],
  ])("snapAngle from the origin to %j gives about %j", (p, expected) => {
    const got = snapAngle({ x: 0, y: 0 }, p);
    expect(got.x).toBeCloseTo(expected.x, 9);
    expect(got.y).toBeCloseTo(expected.y, 9);
  });
  it.each<[Point, Point, Point]>([
    [
      { x: 10, y: 10 },
      { x: 10, y: 4 },
      { x: 16, y: 4 },
    ],
    [
      { x: 0, y: 0 },
      { x: 10, y: -4 },
      { x: 10, y: -10 },
    ],
    [
      { x: 0, y: 0 },
      { x: -3, y: 1 },
      { x: -3, y: 3 },
    ],
  ])("constrainSquare from %j to %j gives %j", (s, p, expected) => {
    expect(constrainSquare(s, p)).toEqual(expected);
  });
  it("spans the square from the press point", () => {
    expect(
      rectFromPoints({ x: 10, y: 10 }, constrainSquare({ x: 10, y: 10 }, { x: 10, y: 4 })),
    ).toEqual(box(10, 4, 6, 6));
  });
});

describe("rectangle functions", () => {
  it.each<[Rect, Rect]>([
    [box(10.2, 5.7, 3.1, 2.0), box(10, 5, 4, 3)],
    [box(10.5, 0, 0, 0), box(10, 0, 1, 0)],
    [box(10, 20, 5, 5), box(10, 20, 5, 5)],
    [box(-0.5, -1.5, 1, 1), box(-1, -2, 2, 2)],
  ])("integerRect of %j is %j", (r, expected) => {
    expect(integerRect(r)).toEqual(expected);
  });
  it("intersects disjoint rects to size 0 at the larger corner", () => {
    expect(intersectRect(box(0, 0, 10, 10), box(20, 20, 5, 5))).toEqual(box(20, 20, 0, 0));
    expect(intersectRect(box(0, 0, 10, 10), box(5, -5, 10, 10))).toEqual(box(5, 0, 5, 5));
  });
  it("treats the bounds as inclusive and negative rects as empty", () => {
    expect(pointInRect(box(0, 0, 10, 10), { x: 10, y: 10 })).toBe(true);
    expect(pointInRect(insetRect(box(0, 0, 10, 10), 6), { x: 5, y: 5 })).toBe(false);
  });
  it("measures to the nearest point of a segment", () => {
    expect(segmentDistance({ x: -3, y: 4 }, { x: 0, y: 0 }, { x: 10, y: 0 })).toBe(5);
    expect(polylineHit([{ x: 0, y: 0 }], { x: 0, y: 0 }, 10)).toBe(false);
  });
});

describe("textLayout", () => {
  // Every letter 10 units per pixel of font size, so widths are easy to read.
  const measure = (line: string, fontPx: number): number => (line.length * fontPx) / 10;
  const mark = { origin: { x: 10, y: 20 }, size: 20, textStyle: "plain" as const };
  it.each([
    ["a trailing line feed makes a second line", "ab\n", 1.5, { width: 15, height: 75 }],
    ["an empty text is half a letter wide", "", 1, { width: 10, height: 25 }],
    ["the widest line sets the width", "a\nabcdefghij", 1, { width: 20, height: 50 }],
    ["the font size is rounded to whole pixels", "abcde", 1.01, { width: 10, height: 25 }],
  ])("%s", (_name, text, scale, size) => {
    expect(textLayout({ ...mark, text }, scale, measure).box).toEqual({ x: 10, y: 20, ...size });
  });
  it("adds the label's margin on every side", () => {
    const layout = textLayout({ ...mark, text: "abcde", textStyle: "label" }, 1, measure);
    expect(layout.inset).toBe(7);
    expect(layout.box).toEqual({ x: 10, y: 20, width: 10 + 14, height: 25 + 14 });
  });
});
