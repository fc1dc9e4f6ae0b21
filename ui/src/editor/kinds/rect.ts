// A rectangle with slightly rounded corners, outlined or filled; the oval shares its geometry.
import { inflateRect, insetRect, normalRect, pointInRect, ringRects } from "../geometry/rect";
import type { OvalMark, Point, RectMark } from "../model/types";
import { drawRectMark, shadowReach } from "../render/shadow";
import type { MarkKind } from "./kind";
import { box, styled } from "./shared";

export const shapeStyle = { color: "color", size: "size", fill: "fill" } as const;

// An outlined shape is hit on its stroke, the whole stroke width added to the tolerance.
export function shapeHit(
  mark: RectMark | OvalMark,
  p: Point,
  tolerance: number,
  _lookup: unknown,
  scale: number,
): boolean {
  if (mark.fill === "filled") return pointInRect(mark.rect, p, tolerance);
  const reach = tolerance + mark.size * scale;
  return pointInRect(mark.rect, p, reach) && !pointInRect(insetRect(mark.rect, reach), p);
}

export const rect: MarkKind<RectMark> = {
  tool: { key: "r", label: "Rechteck" },
  drawClass: "mark",
  style: shapeStyle,
  create: (at, toolStyle, id) =>
    styled<RectMark>({ id, kind: "rect", rect: box.startAt(at) }, shapeStyle, toolStyle),
  ...box,
  hitTest: shapeHit,
  draw: (surface, mark, s, context, shadow) =>
    drawRectMark(surface, mark, s, context.origin, context.host, shadow),
  ink(mark, s) {
    const reach = shadowReach(s);
    const r = normalRect(mark.rect);
    if (mark.fill === "filled") return [inflateRect(r, reach)];
    // The corner's arc runs at most its radius inside the box.
    const half = (mark.size * s) / 2 + reach;
    const radius = Math.min(3 * s, r.width / 2, r.height / 2);
    return ringRects(r, half, radius + half);
  },
};
