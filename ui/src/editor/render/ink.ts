import { assertNever } from "../../base/assert";
import { rectFromPoints } from "../geometry/rect";
import { textLayout, type MeasureLine } from "../geometry/text-box";
import { counterRadius } from "../model/geometry";
import type { ArrowMark, FreehandMark, LineMark, Mark, Rect } from "../model/types";
import { freehandPieces } from "./marks";
import { shadowReach } from "./shadow";

// Where a mark's drawing can change pixels: boxes in image pixels that hold its ink, its shadow
// and their antialiasing. A frame that redraws only these boxes must give the pixels of a full
// redraw, so every margin errs on the large side; too large a box only costs time.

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

// How far a segment mark's ink, with its head, round caps and shadow, lies from its segment.
function segmentReach(mark: ArrowMark | LineMark, s: number): number {
  const w = mark.size * s;
  if (mark.kind === "line") return w + shadowReach(s);
  const length = Math.hypot(mark.to.x - mark.from.x, mark.to.y - mark.from.y);
  const head = Math.min(0.6 * length, 4 * w + 8 * s);
  return 0.5 * head + w + shadowReach(s);
}

// How far a stroke's ink and shadow lie from its pieces.
function strokeReach(mark: FreehandMark, s: number): number {
  return mark.size * s + shadowReach(s);
}

export function markInk(mark: Mark, s: number, measure: MeasureLine): Rect[] {
  // Shadow (blur, offset) and antialiasing: as far as the kept shadows reach.
  const reach = shadowReach(s);
  switch (mark.kind) {
    case "arrow":
    case "line":
      return [inflateRect(rectFromPoints(mark.from, mark.to), segmentReach(mark, s))];
    case "rect": {
      const r = normalRect(mark.rect);
      if (mark.fill === "filled") return [inflateRect(r, reach)];
      // The corner's arc runs at most its radius inside the box.
      const half = (mark.size * s) / 2 + reach;
      const radius = Math.min(3 * s, r.width / 2, r.height / 2);
      return ringRects(r, half, radius + half);
    }
    case "oval":
      return [
        inflateRect(normalRect(mark.rect), (mark.fill === "filled" ? 0 : mark.size * s) + reach),
      ];
    case "freehand": {
      const first = mark.points[0];
      if (first === undefined) return [];
      let x0 = first.x;
      let y0 = first.y;
      let x1 = first.x;
      let y1 = first.y;
      for (const p of mark.points) {
        x0 = Math.min(x0, p.x);
        y0 = Math.min(y0, p.y);
        x1 = Math.max(x1, p.x);
        y1 = Math.max(y1, p.y);
      }
      return [inflateRect({ x: x0, y: y0, width: x1 - x0, height: y1 - y0 }, strokeReach(mark, s))];
    }
    case "counter": {
      // The white ring and a number of several digits stay within twice the radius.
      const r = counterRadius(mark.size, s);
      return [
        {
          x: mark.center.x - 2 * r - reach,
          y: mark.center.y - 2 * r - reach,
          width: 4 * r + 2 * reach,
          height: 4 * r + 2 * reach,
        },
      ];
    }
    case "text": {
      // Halos, descenders and slanted letters may leave the layout box by a part of the size.
      const { box, fontPx } = textLayout(mark, s, measure);
      return [inflateRect(box, fontPx + reach)];
    }
    case "highlight":
    case "conceal":
    case "spotlight":
      return [inflateRect(normalRect(mark.rect), 2)];
    default:
      return assertNever(mark);
  }
}

// The same ink in finer boxes, for finding what an export changed: a long segment or a stroke
// that crosses the image inks a band along itself, not its whole bounding box. Segments are cut
// into pieces of at most `step` pixels, strokes follow their drawn pieces.
export function markInkPieces(mark: Mark, s: number, measure: MeasureLine, step: number): Rect[] {
  switch (mark.kind) {
    case "arrow":
    case "line": {
      const reach = segmentReach(mark, s);
      const { from, to } = mark;
      const n = Math.max(1, Math.ceil(Math.hypot(to.x - from.x, to.y - from.y) / step));
      const at = (i: number) => ({
        x: from.x + ((to.x - from.x) * i) / n,
        y: from.y + ((to.y - from.y) * i) / n,
      });
      return Array.from({ length: n }, (_, i) =>
        inflateRect(rectFromPoints(at(i), at(i + 1)), reach),
      );
    }
    case "freehand": {
      const reach = strokeReach(mark, s);
      return freehandPieces(mark.points).map(({ box }) =>
        inflateRect(
          { x: box.x0, y: box.y0, width: box.x1 - box.x0, height: box.y1 - box.y0 },
          reach,
        ),
      );
    }
    default:
      return markInk(mark, s, measure);
  }
}
