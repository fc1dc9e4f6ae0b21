// Geometry of marks: bounds, hit test, handles, resizing and moving, each answered by the
// mark's kind (editor/kinds/).
import type { Handle, HandleName } from "../geometry/handles";
import type { TextBoxLookup } from "../kinds/kind";
import { kindOf } from "../kinds/registry";
import type { Mark, Point, Rect } from "./types";

export { counterRadius } from "../geometry/counter";
export { rectHandles, resizeRect } from "../geometry/handles";
export type { Handle, HandleName, RectHandle, SegmentHandle } from "../geometry/handles";
export type { TextBoxLookup } from "../kinds/kind";

// Bounds never include the stroke width or an arrow's head.
export function markBounds(mark: Mark, lookup: TextBoxLookup, scale: number): Rect {
  return kindOf(mark).bounds(mark, lookup, scale);
}

// The whole stroke width is added to the tolerance. Ovals are tested on their box like rects.
export function hitTest(
  mark: Mark,
  p: Point,
  tolerance: number,
  lookup: TextBoxLookup,
  scale: number,
): boolean {
  return kindOf(mark).hitTest(mark, p, tolerance, lookup, scale);
}

// Order matters: where several handles are in reach, the first is taken.
export function markHandles(mark: Mark): Handle[] {
  return kindOf(mark).handles(mark);
}

export function resizeMark(mark: Mark, name: HandleName, p: Point): Mark {
  return kindOf(mark).resize(mark, name, p);
}

export function moveMark(mark: Mark, dx: number, dy: number): Mark {
  return kindOf(mark).move(mark, dx, dy);
}
