// Handles: the named points a selected mark is resized by, and what dragging one does to a box.
import { rectFromPoints } from "./rect";
import type { Point, Rect } from "./types";

export type SegmentHandle = "start" | "end";
export type RectHandle = "nw" | "n" | "ne" | "e" | "se" | "s" | "sw" | "w";
export type HandleName = SegmentHandle | RectHandle;

export interface Handle {
  readonly name: HandleName;
  readonly point: Point;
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

export function resizeRect(r: Rect, name: HandleName, p: Point): Rect {
  const left = name.includes("w") ? p.x : r.x;
  const right = name.includes("e") ? p.x : r.x + r.width;
  const top = name.startsWith("n") ? p.y : r.y;
  const bottom = name.startsWith("s") && name !== "start" ? p.y : r.y + r.height;
  return rectFromPoints({ x: left, y: top }, { x: right, y: bottom });
}
