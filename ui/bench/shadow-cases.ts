// How far the editor's mark shadows, drawn in pieces (rect marks from nine parts, strokes cell
// by cell, a growing stroke on its kept layer) or kept per mark (arrows, lines, ovals, counters,
// label boxes), are from one plain shadowBlur drawing of the same mark on a picture: the largest
// channel difference per case, and what each way costs. Run by the web-view benchmark
// (webview-shadow.ts) and the Chromium view test (tests/views/shadow.test.ts).
import type { FreehandMark, Mark, Point, RectMark } from "../src/editor/model/types";
import { moveMark } from "../src/editor/model/geometry";
import { browserHost } from "../src/editor/render/host";
import { renderMark } from "../src/editor/render/renderer";
import { createShadowCache, createStrokeLayer } from "../src/editor/render/shadow";
import { drawFreehand, drawMarkPlainly } from "../tests/plain-marks";

export interface ShadowRow {
  readonly fixture: string;
  readonly scenario: string;
  readonly maxChannel: number;
  readonly pixels: number;
  // Where timed: ms of one plain drawing, of the pieces (first drawing), of the mark moved by
  // a pixel (drawn anew on kept memory), and of the pieces laid again from the kept shadow.
  readonly plainMs?: number;
  readonly piecesMs?: number;
  readonly movedMs?: number;
  readonly keptMs?: number;
}

function surface(image: HTMLImageElement | HTMLCanvasElement): CanvasRenderingContext2D {
  const canvas = document.createElement("canvas");
  canvas.width = image.width;
  canvas.height = image.height;
  const ctx = canvas.getContext("2d");
  if (ctx === null) throw new Error("no 2d context");
  ctx.drawImage(image, 0, 0);
  return ctx;
}

function compare(a: CanvasRenderingContext2D, b: CanvasRenderingContext2D) {
  const { width, height } = a.canvas;
  const x = a.getImageData(0, 0, width, height).data;
  const y = b.getImageData(0, 0, width, height).data;
  let maxChannel = 0;
  let pixels = 0;
  for (let i = 0; i < x.length; i += 4) {
    let d = 0;
    for (let c = 0; c < 4; c += 1) d = Math.max(d, Math.abs((x[i + c] ?? 0) - (y[i + c] ?? 0)));
    if (d > 0) pixels += 1;
    maxChannel = Math.max(maxChannel, d);
  }
  a.canvas.width = 1;
  b.canvas.width = 1;
  return { maxChannel, pixels };
}

// getImageData waits for the drawing the canvas may have deferred.
function timed(ctx: CanvasRenderingContext2D, draw: () => void): number {
  const t0 = performance.now();
  draw();
  ctx.getImageData(0, 0, 1, 1);
  return performance.now() - t0;
}

function wave(w: number, h: number, n: number): Point[] {
  const points: Point[] = [];
  for (let i = 0; i < n; i += 1) {
    const t = i / n;
    points.push({
      x: w * (0.05 + 0.9 * t) + 0.3,
      y: h * (0.5 + 0.35 * Math.sin(t * Math.PI * 12)),
    });
  }
  return points;
}

export function shadowDifferences(
  name: string,
  image: HTMLImageElement | HTMLCanvasElement,
): ShadowRow[] {
  const rows: ShadowRow[] = [];
  const w = image.width;
  const h = image.height;
  const origin = { x: 0, y: 0 };
  const rect = (fill: RectMark["fill"]): RectMark => ({
    id: "r",
    kind: "rect",
    rect: { x: 0.1 * w + 0.4, y: 0.1 * h + 0.6, width: 0.8 * w + 0.3, height: 0.8 * h + 0.45 },
    color: "#e5383b",
    size: 4,
    fill,
  });
  const stroke: FreehandMark = {
    id: "f",
    kind: "freehand",
    points: wave(w, h, 3000),
    color: "#e5383b",
    size: 4,
  };
  const at = (fx: number, fy: number): Point => ({ x: fx * w + 0.3, y: fy * h + 0.6 });
  const cases: [string, Mark][] = [
    ["outline rect over 80 %", rect("outline")],
    ["filled rect over 80 %", rect("filled")],
    ["stroke of 3,000 points", stroke],
    [
      "arrow across 60 %",
      {
        id: "a",
        kind: "arrow",
        from: at(0.2, 0.8),
        to: at(0.8, 0.2),
        color: "#f77f00",
        size: 4,
        arrowStyle: "solid",
      },
    ],
    [
      "arrow, renderer benchmark's",
      {
        id: "a",
        kind: "arrow",
        from: at(0.3, 0.1),
        to: at(0.4, 0.25),
        color: "#2a9d8f",
        size: 4,
        arrowStyle: "open",
      },
    ],
    [
      "dashed line across 50 %",
      {
        id: "l",
        kind: "line",
        from: at(0.1, 0.8),
        to: at(0.6, 0.85),
        color: "#3a86ff",
        size: 4,
        dashed: true,
      },
    ],
    [
      "outline oval over 50 %",
      {
        id: "o",
        kind: "oval",
        rect: { x: 0.25 * w + 0.4, y: 0.25 * h + 0.2, width: 0.5 * w, height: 0.5 * h },
        color: "#8338ec",
        size: 4,
        fill: "outline",
      },
    ],
    [
      "counter",
      { id: "k", kind: "counter", center: at(0.5, 0.5), color: "#e5383b", size: 4, value: 3 },
    ],
    [
      "label",
      {
        id: "t",
        kind: "text",
        origin: at(0.4, 0.6),
        text: "Beschriftung 2",
        color: "#111111",
        size: 20,
        textStyle: "label",
      },
    ],
  ];
  for (const [scenario, mark] of cases) {
    const plain = surface(image);
    const plainMs = timed(plain, () => drawMarkPlainly(plain, mark, 1));
    const pieces = surface(image);
    const shadows = createShadowCache(browserHost, true);
    const draw = (): void =>
      renderMark(pieces, mark, 1, {
        origin,
        host: browserHost,
        shadows,
      });
    const piecesMs = timed(pieces, draw);
    // Moved by a pixel, as in a drag: drawn anew into the kept surface.
    const moved = moveMark(mark, 1, 1);
    const movedMs = timed(pieces, () =>
      renderMark(pieces, moved, 1, {
        origin,
        host: browserHost,
        shadows,
      }),
    );
    pieces.drawImage(image, 0, 0);
    draw();
    pieces.drawImage(image, 0, 0);
    const keptMs = timed(pieces, draw);
    shadows.clear();
    rows.push({
      fixture: name,
      scenario,
      ...compare(plain, pieces),
      plainMs,
      piecesMs,
      movedMs,
      keptMs,
    });
  }
  // The stroke grown on its kept layer in steps, as the pen draws it, against one plain drawing.
  const layer = createStrokeLayer(browserHost);
  const grown = surface(image);
  for (let n = 100; n <= 3000; n += 100) {
    grown.drawImage(image, 0, 0);
    layer.draw(grown, { ...stroke, points: stroke.points.slice(0, n) }, 1, origin);
  }
  layer.clear();
  const plain = surface(image);
  drawFreehand(plain, stroke, 1);
  rows.push({ fixture: name, scenario: "stroke grown to 3,000 points", ...compare(plain, grown) });
  return rows;
}
