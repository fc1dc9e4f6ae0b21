import type { Point, Rect } from "./types";

export function rectFromPoints(a: Point, b: Point): Rect {
  return {
    x: Math.min(a.x, b.x),
    y: Math.min(a.y, b.y),
    width: Math.abs(b.x - a.x),
    height: Math.abs(b.y - a.y),
  };
}

// All four bounds inclusive; a Rect with negative width or height contains nothing at pad 0.
export function pointInRect(r: Rect, p: Point, pad = 0): boolean {
  return (
    r.x - pad <= p.x &&
    p.x <= r.x + r.width + pad &&
    r.y - pad <= p.y &&
    p.y <= r.y + r.height + pad
  );
}

// Disjoint Rects give width or height 0, still at the larger left and top edges.
export function intersectRect(a: Rect, b: Rect): Rect {
  const x = Math.max(a.x, b.x);
  const y = Math.max(a.y, b.y);
  return {
    x,
    y,
    width: Math.max(0, Math.min(a.x + a.width, b.x + b.width) - x),
    height: Math.max(0, Math.min(a.y + a.height, b.y + b.height) - y),
  };
}

// The smallest Rect on whole pixels that covers r.
export function integerRect(r: Rect): Rect {
  const x = Math.floor(r.x);
  const y = Math.floor(r.y);
  return { x, y, width: Math.ceil(r.x + r.width) - x, height: Math.ceil(r.y + r.height) - y };
}

// May give a negative width or height.
export function insetRect(r: Rect, d: number): Rect {
  return { x: r.x + d, y: r.y + d, width: r.width - 2 * d, height: r.height - 2 * d };
}

export function inflateRect(r: Rect, d: number): Rect {
  return { x: r.x - d, y: r.y - d, width: r.width + 2 * d, height: r.height + 2 * d };
}

// A rect with negative width or height as the same area with positive ones.
export function normalRect(r: Rect): Rect {
  return rectFromPoints({ x: r.x, y: r.y }, { x: r.x + r.width, y: r.y + r.height });
}

// The band between r grown by `outer` and r shrunk by `inner`, as four strips; the whole grown
// box when nothing is left inside.
export function ringRects(r: Rect, outer: number, inner: number): Rect[] {
  const o = inflateRect(r, outer);
  const x0 = r.x + inner;
  const y0 = r.y + inner;
  const x1 = r.x + r.width - inner;
  const y1 = r.y + r.height - inner;
  if (x1 <= x0 || y1 <= y0) return [o];
  const right = o.x + o.width;
  const bottom = o.y + o.height;
  return [
    { x: o.x, y: o.y, width: o.width, height: y0 - o.y },
    { x: o.x, y: y1, width: o.width, height: bottom - y1 },
    { x: o.x, y: y0, width: x0 - o.x, height: y1 - y0 },
    { x: x1, y: y0, width: right - x1, height: y1 - y0 },
  ];
}
