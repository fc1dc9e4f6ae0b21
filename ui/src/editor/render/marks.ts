import { textLayout, type MeasureLine } from "../geometry/text-box";
import { contrastColor } from "../model/colors";
import { counterRadius } from "../model/geometry";
import type {
  ArrowMark,
  CounterMark,
  FreehandMark,
  LineMark,
  OvalMark,
  RectMark,
  TextMark,
} from "../model/types";
import type { DrawingSurface } from "./surface";

export const markFontFamily =
  '-apple-system, BlinkMacSystemFont, "SF Pro Text", "Helvetica Neue", sans-serif';

// Shadow values are in surface pixels; the canvas applies them untransformed, so a rotated
// arrow's shadow still falls straight down.
export function withMarkShadow(surface: DrawingSurface, s: number, step: () => void): void {
  surface.save();
  surface.shadowColor = "rgba(0, 0, 0, 0.3)";
  surface.shadowBlur = 3 * s;
  surface.shadowOffsetX = 0;
  surface.shadowOffsetY = 1 * s;
  step();
  surface.restore();
}

export function drawArrow(surface: DrawingSurface, mark: ArrowMark, s: number): void {
  const dx = mark.to.x - mark.from.x;
  const dy = mark.to.y - mark.from.y;
  const length = Math.hypot(dx, dy);
  if (length < 1) return;
  const w = mark.size * s;
  const head = Math.min(0.6 * length, 4 * w + 8 * s);
  withMarkShadow(surface, s, () => {
    surface.translate(mark.from.x, mark.from.y);
    surface.rotate(Math.atan2(dy, dx));
    surface.beginPath();
    if (mark.arrowStyle === "solid") {
      surface.moveTo(0, -0.25 * w);
      surface.lineTo(length - head, -0.6 * w);
      surface.lineTo(length - head, -0.5 * head);
      surface.lineTo(length, 0);
      surface.lineTo(length - head, 0.5 * head);
      surface.lineTo(length - head, 0.6 * w);
      surface.lineTo(0, 0.25 * w);
      surface.closePath();
      surface.fillStyle = mark.color;
      surface.fill();
    } else {
      surface.moveTo(0, 0);
      surface.lineTo(length, 0);
      surface.moveTo(length - 0.8 * head, -0.5 * head);
      surface.lineTo(length, 0);
      surface.lineTo(length - 0.8 * head, 0.5 * head);
      surface.strokeStyle = mark.color;
      surface.lineWidth = w;
      surface.lineCap = "round";
      surface.lineJoin = "round";
      surface.stroke();
    }
  });
}

export function drawLine(surface: DrawingSurface, mark: LineMark, s: number): void {
  const w = mark.size * s;
  withMarkShadow(surface, s, () => {
    surface.beginPath();
    surface.moveTo(mark.from.x, mark.from.y);
    surface.lineTo(mark.to.x, mark.to.y);
    surface.strokeStyle = mark.color;
    surface.lineWidth = w;
    surface.lineCap = "round";
    if (mark.dashed) {
      surface.setLineDash([w * 2.5, w * 2]);
      surface.lineDashOffset = 0;
    }
    surface.stroke();
  });
}

export function drawShape(surface: DrawingSurface, mark: RectMark | OvalMark, s: number): void {
  const r = mark.rect;
  withMarkShadow(surface, s, () => {
    surface.beginPath();
    if (mark.kind === "rect") {
      surface.roundRect(r.x, r.y, r.width, r.height, Math.min(3 * s, r.width / 2, r.height / 2));
    } else {
      surface.ellipse(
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
      surface.fillStyle = mark.color;
      surface.fill();
    } else {
      surface.strokeStyle = mark.color;
      surface.lineWidth = mark.size * s;
      surface.lineJoin = "round";
      surface.stroke();
    }
  });
}

// Quadratic pieces through the midpoints of consecutive points, the points being controls.
export function drawFreehand(surface: DrawingSurface, mark: FreehandMark, s: number): void {
  const first = mark.points[0];
  const last = mark.points[mark.points.length - 1];
  if (first === undefined || last === undefined) return;
  withMarkShadow(surface, s, () => {
    surface.beginPath();
    surface.moveTo(first.x, first.y);
    let q = first;
    for (let i = 1; i < mark.points.length; i += 1) {
      const p = mark.points[i] ?? q;
      surface.quadraticCurveTo(q.x, q.y, (q.x + p.x) / 2, (q.y + p.y) / 2);
      q = p;
    }
    surface.lineTo(last.x, last.y);
    surface.strokeStyle = mark.color;
    surface.lineWidth = mark.size * s;
    surface.lineCap = "round";
    surface.lineJoin = "round";
    surface.stroke();
  });
}

export function drawCounter(surface: DrawingSurface, mark: CounterMark, s: number): void {
  const r = counterRadius(mark.size, s);
  const { x, y } = mark.center;
  withMarkShadow(surface, s, () => {
    surface.beginPath();
    surface.arc(x, y, r, 0, 2 * Math.PI);
    surface.fillStyle = mark.color;
    surface.fill();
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

export function drawText(surface: DrawingSurface, mark: TextMark, s: number): void {
  surface.save();
  surface.textAlign = "left";
  surface.textBaseline = "top";
  const { box, lines, fontPx: p, pitch, inset } = textLayout(mark, s, surfaceMeasure(surface));
  surface.font = textFont(p);
  const contrast = contrastColor(mark.color);
  if (mark.textStyle === "label") {
    withMarkShadow(surface, s, () => {
      surface.beginPath();
      surface.roundRect(box.x, box.y, box.width, box.height, 0.25 * p);
      surface.fillStyle = mark.color;
      surface.fill();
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
