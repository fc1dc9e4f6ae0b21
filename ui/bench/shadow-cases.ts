// How far the editor's mark shadows, drawn in pieces (rect marks from nine parts, strokes cell
// by cell, a growing stroke on its kept layer), are from one plain shadowBlur drawing of the
// same mark on a picture: the largest channel difference per case. Run by the web-view
// benchmark (webview-shadow.ts) and the Chromium view test (tests/views/shadow.test.ts).
import type { FreehandMark, Mark, Point, RectMark } from "../src/editor/model/types";
import { browserHost } from "../src/editor/render/host";
import { drawFreehand, drawShape } from "../src/editor/render/marks";
import { renderMark } from "../src/editor/render/renderer";
import { createStrokeLayer } from "../src/editor/render/shadow";
import type { DrawingSurface } from "../src/editor/render/surface";

export interface ShadowRow {
  readonly fixture: string;
  readonly scenario: string;
  readonly maxChannel: number;
  readonly pixels: number;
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
  const cases: [string, Mark][] = [
    ["outline rect over 80 %", rect("outline")],
    ["filled rect over 80 %", rect("filled")],
    ["stroke of 3,000 points", stroke],
  ];
  for (const [scenario, mark] of cases) {
    const plain = surface(image);
    if (mark.kind === "rect") drawShape(plain as unknown as DrawingSurface, mark, 1);
    else if (mark.kind === "freehand") drawFreehand(plain as unknown as DrawingSurface, mark, 1);
    const pieces = surface(image);
    renderMark(pieces as unknown as DrawingSurface, mark, 1, { origin, host: browserHost });
    rows.push({ fixture: name, scenario, ...compare(plain, pieces) });
  }
  // The stroke grown on its kept layer in steps, as the pen draws it, against one plain drawing.
  const layer = createStrokeLayer(browserHost);
  const grown = surface(image);
  for (let n = 100; n <= 3000; n += 100) {
    grown.drawImage(image, 0, 0);
    layer.draw(
      grown as unknown as DrawingSurface,
      { ...stroke, points: stroke.points.slice(0, n) },
      1,
      origin,
    );
  }
  layer.clear();
  const plain = surface(image);
  drawFreehand(plain as unknown as DrawingSurface, stroke, 1);
  rows.push({ fixture: name, scenario: "stroke grown to 3,000 points", ...compare(plain, grown) });
  return rows;
}
