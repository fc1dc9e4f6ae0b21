import { textLayout, type MeasureLine } from "../geometry/text-box";
import { contrastColor } from "../model/colors";
import { counterRadius } from "../geometry/counter";
import type {
  ArrowMark,
  CounterMark,
  FreehandMark,
  LineMark,
  OvalMark,
  Point,
  RectMark,
  TextMark,
} from "../model/types";
import type { DrawingSurface } from "./surface";

export const markFontFamily =
  '-apple-system, BlinkMacSystemFont, "SF Pro Text", "Helvetica Neue", sans-serif';

// Shadow values are in surface pixels; the canvas applies them untransformed, so a rotated
// arrow's shadow still falls straight down. With a shift the step's ink is moved that far to
// the left and its shadow as far back, so only the shadow lands where the ink would.
export function withMarkShadow(
  surface: DrawingSurface,
  s: number,
  step: () => void,
  shift = 0,
): void {
  surface.save();
  surface.shadowColor = "rgba(0, 0, 0, 0.3)";
  surface.shadowBlur = 3 * s;
  surface.shadowOffsetX = shift;
  surface.shadowOffsetY = 1 * s;
  if (shift !== 0) surface.translate(-shift, 0);
  step();
  surface.restore();
}

// A box in user space that holds a step's ink.
export interface InkBox {
  readonly x0: number;
  readonly y0: number;
  readonly x1: number;
  readonly y1: number;
}

// Draws a step's ink with the mark shadow beneath it. The step draws on the target it is given,
// so a painter may draw it elsewhere too (shadow.ts keeps the shadow on a small surface).
export type ShadowPaint = (
  surface: DrawingSurface,
  s: number,
  box: InkBox,
  step: (target: DrawingSurface) => void,
) => void;

// One shadowed drawing, as the canvas draws it.
export const plainShadow: ShadowPaint = (surface, s, _box, step) =>
  withMarkShadow(surface, s, () => step(surface));

function padded(x0: number, y0: number, x1: number, y1: number, pad: number): InkBox {
  return {
    x0: Math.min(x0, x1) - pad,
    y0: Math.min(y0, y1) - pad,
    x1: Math.max(x0, x1) + pad,
    y1: Math.max(y0, y1) + pad,
  };
}

export function drawArrow(
  surface: DrawingSurface,
  mark: ArrowMark,
  s: number,
  shadow: ShadowPaint = plainShadow,
): void {
  const dx = mark.to.x - mark.from.x;
  const dy = mark.to.y - mark.from.y;
  const length = Math.hypot(dx, dy);
  if (length < 1) return;
  const w = mark.size * s;
  const head = Math.min(0.6 * length, 4 * w + 8 * s);
  const { from, to } = mark;
  shadow(surface, s, padded(from.x, from.y, to.x, to.y, 0.5 * head + w + 1), (t) => {
    t.translate(mark.from.x, mark.from.y);
    t.rotate(Math.atan2(dy, dx));
    t.beginPath();
    if (mark.arrowStyle === "solid") {
      t.moveTo(0, -0.25 * w);
      t.lineTo(length - head, -0.6 * w);
      t.lineTo(length - head, -0.5 * head);
      t.lineTo(length, 0);
      t.lineTo(length - head, 0.5 * head);
      t.lineTo(length - head, 0.6 * w);
      t.lineTo(0, 0.25 * w);
      t.closePath();
      t.fillStyle = mark.color;
      t.fill();
    } else {
      t.moveTo(0, 0);
      t.lineTo(length, 0);
      t.moveTo(length - 0.8 * head, -0.5 * head);
      t.lineTo(length, 0);
      t.lineTo(length - 0.8 * head, 0.5 * head);
      t.strokeStyle = mark.color;
      t.lineWidth = w;
      t.lineCap = "round";
      t.lineJoin = "round";
      t.stroke();
    }
  });
}

export function drawLine(
  surface: DrawingSurface,
  mark: LineMark,
  s: number,
  shadow: ShadowPaint = plainShadow,
): void {
  const w = mark.size * s;
  const { from, to } = mark;
  shadow(surface, s, padded(from.x, from.y, to.x, to.y, w / 2 + 1), (t) => {
    t.beginPath();
    t.moveTo(mark.from.x, mark.from.y);
    t.lineTo(mark.to.x, mark.to.y);
    t.strokeStyle = mark.color;
    t.lineWidth = w;
    t.lineCap = "round";
    if (mark.dashed) {
      t.setLineDash([w * 2.5, w * 2]);
      t.lineDashOffset = 0;
    }
    t.stroke();
  });
}

export function drawShape(
  surface: DrawingSurface,
  mark: RectMark | OvalMark,
  s: number,
  shadow: ShadowPaint = plainShadow,
): void {
  const r = mark.rect;
  const pad = (mark.fill === "filled" ? 0 : (mark.size * s) / 2) + 1;
  shadow(surface, s, padded(r.x, r.y, r.x + r.width, r.y + r.height, pad), (t) => {
    t.beginPath();
    if (mark.kind === "rect") {
      t.roundRect(r.x, r.y, r.width, r.height, Math.min(3 * s, r.width / 2, r.height / 2));
    } else {
      t.ellipse(
        r.x + r.width / 2,
        r.y + r.height / 2,
        r.width / 2,
        r.height / 2,
        0,
        0,
        2 * Math.PI,
      );
    }
    if (mark.fill === "filled") {
      t.fillStyle = mark.color;
      t.fill();
    } else {
      t.strokeStyle = mark.color;
      t.lineWidth = mark.size * s;
      t.lineJoin = "round";
      t.stroke();
    }
  });
}

// Quadratic pieces through the midpoints of consecutive points, the points being controls,
// and a last straight piece to the last point. Each piece carries the box of its three points,
// which holds the curve.
export interface FreehandPiece {
  readonly from: Point;
  readonly control: Point | null;
  readonly to: Point;
  readonly box: { x0: number; y0: number; x1: number; y1: number };
}

export function freehandPieces(points: readonly Point[]): FreehandPiece[] {
  const first = points[0];
  const last = points[points.length - 1];
  if (first === undefined || last === undefined) return [];
  const pieces: FreehandPiece[] = [];
  const add = (from: Point, control: Point | null, to: Point): void => {
    const c = control ?? from;
    pieces.push({
      from,
      control,
      to,
      box: {
        x0: Math.min(from.x, c.x, to.x),
        y0: Math.min(from.y, c.y, to.y),
        x1: Math.max(from.x, c.x, to.x),
        y1: Math.max(from.y, c.y, to.y),
      },
    });
  };
  let start = first;
  let q = first;
  for (let i = 1; i < points.length; i += 1) {
    const p = points[i] ?? q;
    const mid = { x: (q.x + p.x) / 2, y: (q.y + p.y) / 2 };
    add(start, q, mid);
    start = mid;
    q = p;
  }
  add(start, null, last);
  return pieces;
}

// The stroke along the pieces `keep` marks (all without it): ink inside the mark shadow, the
// shadow alone (moved back by `shadowShift`, see withMarkShadow) or the ink alone. A gap starts
// a new subpath; with round caps and joins the part drawn near the kept pieces equals the
// whole stroke's.
export function strokeFreehand(
  surface: DrawingSurface,
  mark: FreehandMark,
  s: number,
  pieces: readonly FreehandPiece[],
  keep: readonly boolean[] | null,
  draw: "both" | "ink" | { shadowShift: number },
): void {
  if (pieces.length === 0) return;
  const step = (): void => {
    surface.beginPath();
    let open = false;
    pieces.forEach((piece, i) => {
      if (keep !== null && keep[i] !== true) {
        open = false;
        return;
      }
      if (!open) surface.moveTo(piece.from.x, piece.from.y);
      open = true;
      if (piece.control === null) surface.lineTo(piece.to.x, piece.to.y);
      else surface.quadraticCurveTo(piece.control.x, piece.control.y, piece.to.x, piece.to.y);
    });
    surface.strokeStyle = mark.color;
    surface.lineWidth = mark.size * s;
    surface.lineCap = "round";
    surface.lineJoin = "round";
    surface.stroke();
  };
  if (draw === "ink") {
    surface.save();
    step();
    surface.restore();
  } else {
    withMarkShadow(surface, s, step, draw === "both" ? 0 : draw.shadowShift);
  }
}

export function drawCounter(
  surface: DrawingSurface,
  mark: CounterMark,
  s: number,
  shadow: ShadowPaint = plainShadow,
): void {
  const r = counterRadius(mark.size, s);
  const { x, y } = mark.center;
  shadow(surface, s, padded(x, y, x, y, r + 1), (t) => {
    t.beginPath();
    t.arc(x, y, r, 0, 2 * Math.PI);
    t.fillStyle = mark.color;
    t.fill();
  });
  surface.save();
  surface.beginPath();
  surface.arc(x, y, r, 0, 2 * Math.PI);
  surface.strokeStyle = "#ffffff";
  surface.lineWidth = Math.max(1, 0.12 * r);
  surface.stroke();
  surface.font = `700 ${Math.round(1.1 * r)}px ${markFontFamily}`;
  surface.textAlign = "center";
  surface.textBaseline = "middle";
  surface.fillStyle = contrastColor(mark.color);
  surface.fillText(String(mark.value), x, y + 0.05 * r);
  surface.restore();
}

export function textFont(fontPx: number): string {
  return `600 ${fontPx}px ${markFontFamily}`;
}

// Line widths measured on a surface in the mark font; the surface's font is left set.
export function surfaceMeasure(surface: DrawingSurface): MeasureLine {
  return (line, fontPx) => {
    surface.font = textFont(fontPx);
    return surface.measureText(line).width;
  };
}

// The same measure leaving the surface as it was, for callers outside a drawing.
export function keepingMeasure(surface: DrawingSurface): MeasureLine {
  const measure = surfaceMeasure(surface);
  return (line, fontPx) => {
    surface.save();
    const width = measure(line, fontPx);
    surface.restore();
    return width;
  };
}

export function drawText(
  surface: DrawingSurface,
  mark: TextMark,
  s: number,
  shadow: ShadowPaint = plainShadow,
): void {
  surface.save();
  surface.textAlign = "left";
  surface.textBaseline = "top";
  const { box, lines, fontPx: p, pitch, inset } = textLayout(mark, s, surfaceMeasure(surface));
  surface.font = textFont(p);
  const contrast = contrastColor(mark.color);
  if (mark.textStyle === "label") {
    const ink = padded(box.x, box.y, box.x + box.width, box.y + box.height, 1);
    shadow(surface, s, ink, (t) => {
      t.beginPath();
      t.roundRect(box.x, box.y, box.width, box.height, 0.25 * p);
      t.fillStyle = mark.color;
      t.fill();
    });
    surface.fillStyle = contrast;
  } else {
    // Every halo before any letter, so no halo covers letters of another line.
    surface.strokeStyle = contrast === "#111111" ? "rgba(0,0,0,0.55)" : "#ffffff";
    surface.lineWidth = Math.max(2, 0.16 * p);
    surface.lineJoin = "round";
    lines.forEach((line, i) => surface.strokeText(line, box.x, box.y + i * pitch));
    surface.fillStyle = mark.color;
  }
  lines.forEach((line, i) => surface.fillText(line, box.x + inset, box.y + inset + i * pitch));
  surface.restore();
}
