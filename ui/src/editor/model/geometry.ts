// Geometry of marks: bounds, hit test, handles, resizing and moving.
import { assertNever } from "../../base/assert";
import { pointsBounds, polylineHit, segmentDistance, translatePoint } from "../geometry/point";
import { insetRect, pointInRect, rectFromPoints } from "../geometry/rect";
import { updateMark } from "./marks";
import type { Mark, Point, Rect } from "./types";

export type SegmentHandle = "start" | "end";
export type RectHandle = "nw" | "n" | "ne" | "e" | "se" | "s" | "sw" | "w";
export type HandleName = SegmentHandle | RectHandle;

export interface Handle {
  readonly name: HandleName;
  readonly point: Point;
}

// The box a text mark is drawn in (undefined: not known, the mark counts as its origin).
export type TextBoxLookup = (mark: Mark) => Rect | undefined;

export function counterRadius(size: number, scale: number): number {
  return (size * 2.5 + 10) * scale;
}

// Bounds never include the stroke width or an arrow's head.
export function markBounds(mark: Mark, lookup: TextBoxLookup, scale: number): Rect {
  switch (mark.kind) {
    case "arrow":
    case "line":
      return rectFromPoints(mark.from, mark.to);
    case "freehand":
      return pointsBounds(mark.points);
    case "counter": {
      const r = counterRadius(mark.size, scale);
      return { x: mark.center.x - r, y: mark.center.y - r, width: 2 * r, height: 2 * r };
    }
    case "text":
      return lookup(mark) ?? { x: mark.origin.x, y: mark.origin.y, width: 0, height: 0 };
    case "rect":
    case "oval":
    case "highlight":
    case "conceal":
    case "spotlight":
      return mark.rect;
    default:
      return assertNever(mark);
  }
}

// The whole stroke width is added to the tolerance. Ovals are tested on their box like rects.
export function hitTest(
  mark: Mark,
  p: Point,
  tolerance: number,
  lookup: TextBoxLookup,
  scale: number,
): boolean {
  switch (mark.kind) {
    case "arrow":
    case "line":
      return segmentDistance(p, mark.from, mark.to) <= tolerance + mark.size * scale;
    case "freehand":
      return polylineHit(mark.points, p, tolerance + mark.size * scale);
    case "rect":
    case "oval": {
      if (mark.fill === "filled") return pointInRect(mark.rect, p, tolerance);
      const reach = tolerance + mark.size * scale;
      return pointInRect(mark.rect, p, reach) && !pointInRect(insetRect(mark.rect, reach), p);
    }
    case "counter":
    case "text":
    case "highlight":
    case "conceal":
    case "spotlight":
      return pointInRect(markBounds(mark, lookup, scale), p, tolerance);
    default:
      return assertNever(mark);
  }
}

export function rectHandles(r: Rect): Handle[] {
  const right = r.x + r.width;
  const bottom = r.y + r.height;
  const midX = r.x + r.width / 2;
  const midY = r.y + r.height / 2;
  return [
    { name: "nw", point: { x: r.x, y: r.y } },
    { name: "n", point: { x: midX, y: r.y } },
    { name: "ne", point: { x: right, y: r.y } },
    { name: "e", point: { x: right, y: midY } },
    { name: "se", point: { x: right, y: bottom } },
    { name: "s", point: { x: midX, y: bottom } },
    { name: "sw", point: { x: r.x, y: bottom } },
    { name: "w", point: { x: r.x, y: midY } },
  ];
}

// Order matters: where several handles are in reach, the first is taken.
export function markHandles(mark: Mark): Handle[] {
  switch (mark.kind) {
    case "arrow":
    case "line":
      return [
        { name: "start", point: mark.from },
        { name: "end", point: mark.to },
      ];
    case "rect":
    case "oval":
    case "highlight":
    case "conceal":
    case "spotlight":
      return rectHandles(mark.rect);
    case "counter":
    case "freehand":
    case "text":
      return [];
    default:
      return assertNever(mark);
  }
}

export function resizeRect(r: Rect, name: HandleName, p: Point): Rect {
  const left = name.includes("w") ? p.x : r.x;
  const right = name.includes("e") ? p.x : r.x + r.width;
  const top = name.startsWith("n") ? p.y : r.y;
  const bottom = name.startsWith("s") && name !== "start" ? p.y : r.y + r.height;
  return rectFromPoints({ x: left, y: top }, { x: right, y: bottom });
}

export function resizeMark(mark: Mark, name: HandleName, p: Point): Mark {
  switch (mark.kind) {
    case "arrow":
    case "line":
      return name === "start" ? updateMark(mark, { from: p }) : updateMark(mark, { to: p });
    case "rect":
    case "oval":
    case "highlight":
    case "conceal":
    case "spotlight":
      return updateMark(mark, { rect: resizeRect(mark.rect, name, p) });
    case "counter":
    case "freehand":
    case "text":
      return mark;
    default:
      return assertNever(mark);
  }
}

export function moveMark(mark: Mark, dx: number, dy: number): Mark {
  switch (mark.kind) {
    case "arrow":
    case "line":
      return updateMark(mark, {
        from: translatePoint(mark.from, dx, dy),
        to: translatePoint(mark.to, dx, dy),
      });
    case "freehand":
      return updateMark(mark, { points: mark.points.map((p) => translatePoint(p, dx, dy)) });
    case "counter":
      return updateMark(mark, { center: translatePoint(mark.center, dx, dy) });
    case "text":
      return updateMark(mark, { origin: translatePoint(mark.origin, dx, dy) });
    case "rect":
    case "oval":
    case "highlight":
    case "conceal":
    case "spotlight":
      return updateMark(mark, { rect: { ...mark.rect, x: mark.rect.x + dx, y: mark.rect.y + dy } });
    default:
      return assertNever(mark);
  }
}
