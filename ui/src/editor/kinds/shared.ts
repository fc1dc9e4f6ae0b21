// What kinds of one shape share: the segment kinds (arrow, line) by their two ends, the box
// kinds (rect, oval, highlight, conceal, spotlight) by their field `rect`; every function treats
// an oval exactly as a rect, on its box.
import {
  translatePoint,
  pointDistance,
  segmentDistance,
  snapAngle,
  constrainSquare,
} from "../geometry/point";
import { rectHandles, resizeRect, type Handle, type HandleName } from "../geometry/handles";
import { inflateRect, normalRect, pointInRect, rectFromPoints } from "../geometry/rect";
import { updateMark } from "../model/marks";
import type { ArrowMark, LineMark, Mark, Point, Rect, ToolStyle } from "../model/types";
import { minMarkSize, type MarkKind, type StyleFields } from "./kind";

type SegmentMark = ArrowMark | LineMark;
type BoxMark = Extract<Mark, { readonly rect: Rect }>;

export const segment = {
  bounds: (mark: SegmentMark): Rect => rectFromPoints(mark.from, mark.to),
  // The whole stroke width is added to the tolerance.
  hitTest: (mark: SegmentMark, p: Point, tolerance: number, _lookup: unknown, scale: number) =>
    segmentDistance(p, mark.from, mark.to) <= tolerance + mark.size * scale,
  handles: (mark: SegmentMark): Handle[] => [
    { name: "start", point: mark.from },
    { name: "end", point: mark.to },
  ],
  resize: <M extends SegmentMark>(mark: M, name: HandleName, p: Point): M =>
    withFields(mark, name === "start" ? { from: p } : { to: p }),
  move: <M extends SegmentMark>(mark: M, dx: number, dy: number): M =>
    withFields(mark, {
      from: translatePoint(mark.from, dx, dy),
      to: translatePoint(mark.to, dx, dy),
    }),
  mapGeometry: <M extends SegmentMark>(mark: M, point: (p: Point) => Point): M => ({
    ...mark,
    from: point(mark.from),
    to: point(mark.to),
  }),
  drag: <M extends SegmentMark>(mark: M, start: Point, q: Point, shift: boolean): M =>
    withFields(mark, { to: shift ? snapAngle(start, q) : q }),
  isDegenerate: (mark: SegmentMark): boolean => pointDistance(mark.from, mark.to) < minMarkSize,
  // Cut into pieces of at most `step` pixels, each grown by the mark's reach.
  inkPieces(mark: SegmentMark, reach: number, step: number): Rect[] {
    const { from, to } = mark;
    const n = Math.max(1, Math.ceil(Math.hypot(to.x - from.x, to.y - from.y) / step));
    const at = (i: number) => ({
      x: from.x + ((to.x - from.x) * i) / n,
      y: from.y + ((to.y - from.y) * i) / n,
    });
    return Array.from({ length: n }, (_, i) =>
      inflateRect(rectFromPoints(at(i), at(i + 1)), reach),
    );
  },
};

export const box = {
  // A new box: its corner at the press point, no width or height yet.
  startAt: (at: Point): Rect => ({ x: at.x, y: at.y, width: 0, height: 0 }),
  bounds: (mark: BoxMark): Rect => mark.rect,
  // Hit anywhere inside: the effect kinds and filled shapes.
  hitTest: (mark: BoxMark, p: Point, tolerance: number) => pointInRect(mark.rect, p, tolerance),
  handles: (mark: BoxMark): Handle[] => rectHandles(mark.rect),
  resize: <M extends BoxMark>(mark: M, name: HandleName, p: Point): M =>
    updateBox(mark, resizeRect(mark.rect, name, p)),
  move: <M extends BoxMark>(mark: M, dx: number, dy: number): M =>
    updateBox(mark, { ...mark.rect, x: mark.rect.x + dx, y: mark.rect.y + dy }),
  mapGeometry: <M extends BoxMark>(mark: M, _point: unknown, rect: (r: Rect) => Rect): M => ({
    ...mark,
    rect: rect(mark.rect),
  }),
  drag: <M extends BoxMark>(mark: M, start: Point, q: Point, shift: boolean): M =>
    updateBox(mark, rectFromPoints(start, shift ? constrainSquare(start, q) : q)),
  isDegenerate: (mark: BoxMark): boolean =>
    mark.rect.width < minMarkSize || mark.rect.height < minMarkSize,
  // The effect kinds change pixels inside their box only.
  effectInk: (mark: BoxMark): Rect[] => [inflateRect(normalRect(mark.rect), 2)],
};

function updateBox<M extends BoxMark>(mark: M, rect: Rect): M {
  return withFields(mark, { rect });
}

// The one copying helper of marks for fields that several kinds share.
export function withFields<M extends Mark>(mark: M, fields: object): M {
  return updateMark<Mark>(mark, fields) as M;
}

// The effect kinds (highlight, conceal, spotlight): a box, drawn in a pass of its own.
export function effectKind<M extends BoxMark>(
  tool: MarkKind<M>["tool"],
  drawClass: "highlight" | "conceal" | "spotlight",
  style: MarkKind<M>["style"],
  create: (rect: Rect, style: ToolStyle, id: string) => M,
): MarkKind<M> {
  return {
    tool,
    drawClass,
    style,
    create: (at, toolStyle, id) => create(box.startAt(at), toolStyle, id),
    bounds: box.bounds,
    hitTest: box.hitTest,
    handles: box.handles,
    resize: box.resize,
    move: box.move,
    mapGeometry: box.mapGeometry,
    drag: box.drag,
    isDegenerate: box.isDegenerate,
    draw: () => undefined,
    ink: box.effectInk,
  };
}

// A new mark: its geometry and the fields the kind's table takes from the tool style.
export function styled<M extends Mark>(
  base: Partial<M>,
  fields: StyleFields<M>,
  style: ToolStyle,
): M {
  const made: Record<string, unknown> = { ...base };
  for (const [field, from] of Object.entries(fields) as [string, keyof ToolStyle][]) {
    made[field] = style[from];
  }
  return made as M;
}

// What a kind without handles does when asked to resize: nothing.
export const noHandles = {
  handles: (): Handle[] => [],
  resize: <M>(mark: M): M => mark,
};
