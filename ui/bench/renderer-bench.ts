// Renderer benchmark page: ms per full render of typical documents over the shared screen
// fixtures. Bundled and driven by run-bench.mjs; results go to window.benchResults.
import { newDocument } from "../src/editor/model/marks";
import type { EditorDocument, Mark, Point } from "../src/editor/model/types";
import { createLayerCache } from "../src/editor/render/layers";
import { renderDocument, type RenderInput, type RenderUi } from "../src/editor/render/renderer";
import { createPixelSampler, sampleTileSize } from "../src/editor/render/sampler";
import type { DrawingSurface } from "../src/editor/render/surface";

interface Row {
  readonly fixture: string;
  readonly scenario: string;
  readonly meanMs: number;
  readonly medianMs: number;
  readonly runs: number;
  readonly note?: string;
}

declare global {
  interface Window {
    benchResults?: Row[];
    benchError?: string;
  }
}

const palette = ["#e5383b", "#f77f00", "#2a9d8f", "#3a86ff", "#8338ec", "#111111"];

export function typicalMarks(w: number, h: number): Mark[] {
  const at = (fx: number, fy: number): Point => ({ x: fx * w, y: fy * h });
  const marks: Mark[] = [];
  const color = (i: number): string => palette[i % palette.length] ?? "#e5383b";
  for (let i = 0; i < 4; i += 1) {
    marks.push({
      id: "a" + i,
      kind: "arrow",
      from: at(0.1 + i * 0.2, 0.1),
      to: at(0.2 + i * 0.2, 0.25),
      color: color(i),
      size: 4,
      arrowStyle: i % 2 === 0 ? "solid" : "open",
    });
  }
  for (let i = 0; i < 3; i += 1) {
    const p = at(0.1 + i * 0.25, 0.35);
    marks.push({
      id: "r" + i,
      kind: "rect",
      rect: { x: p.x, y: p.y, width: 0.15 * w, height: 0.12 * h },
      color: color(i + 1),
      size: 4,
      fill: "outline",
    });
  }
  marks.push({
    id: "o0",
    kind: "oval",
    rect: { x: 0.8 * w, y: 0.35 * h, width: 0.1 * w, height: 0.1 * h },
    color: color(3),
    size: 4,
    fill: "outline",
  });
  for (let i = 0; i < 3; i += 1) {
    marks.push({
      id: "t" + i,
      kind: "text",
      origin: at(0.1 + i * 0.3, 0.55),
      text: i === 1 ? "Zwei Zeilen\nText hier" : "Beschriftung " + i,
      color: color(i),
      size: 20,
      textStyle: i === 2 ? "label" : "plain",
    });
  }
  for (let i = 0; i < 4; i += 1) {
    marks.push({
      id: "c" + i,
      kind: "counter",
      center: at(0.15 + i * 0.2, 0.7),
      color: color(i + 2),
      size: 4,
      value: i + 1,
    });
  }
  marks.push({
    id: "l0",
    kind: "line",
    from: at(0.1, 0.8),
    to: at(0.6, 0.85),
    color: color(4),
    size: 4,
    dashed: true,
  });
  marks.push({
    id: "h0",
    kind: "highlight",
    rect: { x: 0.65 * w, y: 0.78 * h, width: 0.25 * w, height: 0.04 * h },
    color: "#ffe74c",
  });
  const points: Point[] = [];
  for (let i = 0; i < 40; i += 1) points.push(at(0.1 + i * 0.01, 0.92 + 0.02 * Math.sin(i / 3)));
  marks.push({ id: "f0", kind: "freehand", points, color: color(5), size: 4 });
  return marks;
}

function longStroke(w: number, h: number): Mark {
  const points: Point[] = [];
  for (let i = 0; i < 3000; i += 1) {
    const t = i / 3000;
    points.push({ x: w * (0.05 + 0.9 * t), y: h * (0.5 + 0.35 * Math.sin(t * Math.PI * 12)) });
  }
  return { id: "stroke", kind: "freehand", points, color: "#e5383b", size: 4 };
}

async function loadFixture(name: string): Promise<HTMLImageElement> {
  const img = new Image();
  img.src = "/fixtures/" + name;
  await img.decode();
  return img;
}

function newCanvas(w: number, h: number): DrawingSurface {
  const canvas = document.createElement("canvas");
  canvas.width = w;
  canvas.height = h;
  document.body.append(canvas);
  const ctx = canvas.getContext("2d");
  if (ctx === null) throw new Error("no 2d context");
  return ctx;
}

// getImageData forces the deferred canvas work to finish inside the timing.
function settle(surface: DrawingSurface): void {
  (surface as unknown as CanvasRenderingContext2D).getImageData(0, 0, 1, 1);
}

function time(
  surface: DrawingSurface,
  frame: (i: number) => void,
): { mean: number; median: number; runs: number } {
  for (let i = 0; i < 2; i += 1) {
    frame(i);
    settle(surface);
  }
  const samples: number[] = [];
  const started = performance.now();
  for (
    let i = 0;
    samples.length < 5 || (samples.length < 30 && performance.now() - started < 3000);
    i += 1
  ) {
    const t0 = performance.now();
    frame(i + 2);
    settle(surface);
    samples.push(performance.now() - t0);
  }
  samples.sort((a, b) => a - b);
  const mean = samples.reduce((a, b) => a + b, 0) / samples.length;
  return { mean, median: samples[Math.floor(samples.length / 2)] ?? mean, runs: samples.length };
}

function sameCanvas(a: DrawingSurface, b: DrawingSurface): boolean {
  const w = a.canvas.width;
  const h = a.canvas.height;
  const x = (a as unknown as CanvasRenderingContext2D).getImageData(0, 0, w, h).data;
  const y = (b as unknown as CanvasRenderingContext2D).getImageData(0, 0, w, h).data;
  for (let i = 0; i < x.length; i += 1) if (x[i] !== y[i]) return false;
  return true;
}

async function benchFixture(name: string, scale: number, rows: Row[]): Promise<void> {
  const image = await loadFixture(name);
  const w = image.naturalWidth;
  const h = image.naturalHeight;
  const base = newDocument(w, h, scale);
  const surface = newCanvas(w, h);
  const ui: RenderUi = { editingId: null, selectedId: "r1", selection: null };
  const input = (doc: EditorDocument, withUi = true): RenderInput => ({
    doc,
    image,
    viewScale: 1 / scale,
    ...(withUi ? { ui } : {}),
  });
  const marks = typicalMarks(w, h);
  const scenarios: [string, EditorDocument][] = [
    ["image only", base],
    ["18 typical marks", { ...base, marks }],
    [
      "two conceals",
      {
        ...base,
        marks: [
          {
            id: "p",
            kind: "conceal",
            rect: { x: 0.1 * w, y: 0.1 * h, width: 0.35 * w, height: 0.3 * h },
            mode: "pixelate",
          },
          {
            id: "b",
            kind: "conceal",
            rect: { x: 0.5 * w, y: 0.5 * h, width: 0.35 * w, height: 0.3 * h },
            mode: "blur",
          },
        ],
      },
    ],
    [
      "full-image blur",
      {
        ...base,
        marks: [
          { id: "b", kind: "conceal", rect: { x: 0, y: 0, width: w, height: h }, mode: "blur" },
        ],
      },
    ],
    ["freehand of 3,000 points", { ...base, marks: [longStroke(w, h)] }],
  ];
  for (const [scenario, doc] of scenarios) {
    const t = time(surface, () => renderDocument(surface, input(doc)));
    rows.push({ fixture: name, scenario, meanMs: t.mean, medianMs: t.median, runs: t.runs });
  }
  // The same full redraw on screen, where the marks' shadows drawn once are kept.
  const screen = createLayerCache();
  const redrawn = time(surface, () => screen.render(surface, input({ ...base, marks }), false));
  screen.clear();
  rows.push({
    fixture: name,
    scenario: "18 typical marks, redrawn with kept shadows",
    meanMs: redrawn.mean,
    medianMs: redrawn.median,
    runs: redrawn.runs,
  });

  // A drag of the last of the 18 marks, full redraw against the cached layer.
  const doc18 = { ...base, marks };
  const dragged = (i: number): EditorDocument => ({
    ...doc18,
    marks: doc18.marks.map((m) =>
      m.kind === "freehand"
        ? { ...m, points: m.points.map((p) => ({ x: p.x + i, y: p.y - i / 2 })) }
        : m,
    ),
  });
  const dragUi: RenderUi = { editingId: null, selectedId: "f0", selection: null };
  const full = time(surface, (i) => renderDocument(surface, { ...input(dragged(i)), ui: dragUi }));
  rows.push({
    fixture: name,
    scenario: "drag frame, 18 marks, full redraw",
    meanMs: full.mean,
    medianMs: full.median,
    runs: full.runs,
  });
  const cache = createLayerCache();
  cache.render(surface, { ...input(doc18), ui: dragUi }, false);
  const cached = time(surface, (i) =>
    cache.render(surface, { ...input(dragged(i)), ui: dragUi }, true),
  );
  const check = newCanvas(w, h);
  cache.render(surface, { ...input(dragged(999)), ui: dragUi }, true);
  renderDocument(check, { ...input(dragged(999)), ui: dragUi });
  const identical = sameCanvas(surface, check);
  check.canvas.width = 1;
  rows.push({
    fixture: name,
    scenario: "drag frame, 18 marks, cached layer",
    meanMs: cached.mean,
    medianMs: cached.median,
    runs: cached.runs,
    note: identical ? "pixel-identical to full redraw" : "DIFFERS from full redraw",
  });
  cache.clear();
  surface.canvas.width = 1;

  // The colour sampler under the pointer: a read that enters a tile not kept (tiles taken in
  // turn across the image, more of them than are kept), and a thousand moves within one.
  const sampler = createPixelSampler(image, w, h);
  const columns = Math.ceil(w / sampleTileSize);
  const tiles = columns * Math.ceil(h / sampleTileSize);
  const tileRead = time(surface, (i) => {
    const n = i % tiles;
    sampler.at((n % columns) * sampleTileSize, Math.floor(n / columns) * sampleTileSize);
  });
  rows.push({
    fixture: name,
    scenario: "colour sampler, read entering a tile",
    meanMs: tileRead.mean,
    medianMs: tileRead.median,
    runs: tileRead.runs,
  });
  const kept = time(surface, (i) => {
    for (let k = 0; k < 1000; k += 1) sampler.at((i + k) % sampleTileSize, k % sampleTileSize);
  });
  rows.push({
    fixture: name,
    scenario: "colour sampler, 1000 moves in a kept tile",
    meanMs: kept.mean,
    medianMs: kept.median,
    runs: kept.runs,
  });
  sampler.release();
}

async function main(): Promise<void> {
  const rows: Row[] = [];
  await benchFixture("ui1080.png", 1, rows);
  await benchFixture("ui4k2x.png", 2, rows);
  window.benchResults = rows;
}

main().catch((error: unknown) => {
  window.benchError = String(error instanceof Error ? (error.stack ?? error.message) : error);
});
