import type { MeasureLine } from "../geometry/text-box";
import { kindOf } from "../kinds/registry";
import type { Mark, Rect } from "../model/types";

// Where a mark's drawing can change pixels: boxes in image pixels that hold its ink, its shadow
// and their antialiasing. A frame that redraws only these boxes must give the pixels of a full
// redraw, so every margin errs on the large side; too large a box only costs time. Each kind
// says its own (editor/kinds/).

export { inflateRect, normalRect, ringRects } from "../geometry/rect";

export function markInk(mark: Mark, s: number, measure: MeasureLine): Rect[] {
  return kindOf(mark).ink(mark, s, measure);
}

// The same ink in finer boxes, for finding what an export changed: a long segment or a stroke
// that crosses the image inks a band along itself, not its whole bounding box. Segments are cut
// into pieces of at most `step` pixels, strokes follow their drawn pieces.
export function markInkPieces(mark: Mark, s: number, measure: MeasureLine, step: number): Rect[] {
  const kind = kindOf(mark);
  return kind.inkPieces ? kind.inkPieces(mark, s, step) : kind.ink(mark, s, measure);
}
