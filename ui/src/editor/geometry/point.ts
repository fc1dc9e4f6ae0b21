import type { Point, Rect } from "./types";

export function translatePoint(p: Point, dx: number, dy: number): Point {
  return { x: p.x + dx, y: p.y + dy };
}

export function pointDistance(a: Point, b: Point): number {
  return Math.hypot(b.x - a.x, b.y - a.y);
}

// Distance from p to the segment a-b; a segment of length 0 gives the distance to a.
export function segmentDistance(p: Point, a: Point, b: Point): number {
  const vx = b.x - a.x;
  const vy = b.y - a.y;
  const lengthSquared = vx * vx + vy * vy;
  let t = lengthSquared === 0 ? 0 : ((p.x - a.x) * vx + (p.y - a.y) * vy) / lengthSquared;
  t = Math.min(1, Math.max(0, t));
  return Math.hypot(p.x - (a.x + t * vx), p.y - (a.y + t * vy));
}

// A single point has no segment and is never hit.
export function polylineHit(points: readonly Point[], p: Point, d: number): boolean {
  for (let i = 1; i < points.length; i += 1) {
    const a = points[i - 1];
    const b = points[i];
    if (a !== undefined && b !== undefined && segmentDistance(p, a, b) <= d) return true;
  }
  return false;
}

export function pointsBounds(points: readonly Point[]): Rect {
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (const p of points) {
    minX = Math.min(minX, p.x);
    minY = Math.min(minY, p.y);
    maxX = Math.max(maxX, p.x);
    maxY = Math.max(maxY, p.y);
  }
  return { x: minX, y: minY, width: maxX - minX, height: maxY - minY };
}

// The end turned onto the nearest multiple of 45 degrees, keeping its distance from s.
export function snapAngle(s: Point, p: Point): Point {
  const step = Math.PI / 4;
  const a = Math.atan2(p.y - s.y, p.x - s.x);
  // Math.round rounds halves toward positive infinity.
  const snapped = step * Math.round(a / step);
  const d = pointDistance(s, p);
  return { x: s.x + Math.cos(snapped) * d, y: s.y + Math.sin(snapped) * d };
}

// The corner opposite s of a square on p's side; a difference of 0 counts as positive.
export function constrainSquare(s: Point, p: Point): Point {
  const dx = p.x - s.x;
  const dy = p.y - s.y;
  const side = Math.max(Math.abs(dx), Math.abs(dy));
  return { x: s.x + side * (dx < 0 ? -1 : 1), y: s.y + side * (dy < 0 ? -1 : 1) };
}
