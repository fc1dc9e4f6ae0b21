// The renderer benchmark inside the real web view: runs renderer-bench.ts unchanged, then
// paces a drag of one mark over the 18 typical marks by animation frames on a shown canvas
// (so painting the canvas into the window counts too), and hands the rows, the engine and a
// probe of the canvas features it differs in to the native side.
import { newDocument } from "../src/editor/model/marks";
import type { EditorDocument } from "../src/editor/model/types";
import { invoke } from "../src/ipc/transport";
import { createLayerCache } from "../src/editor/render/layers";
import { renderDocument, type RenderInput } from "../src/editor/render/renderer";
import { typicalMarks } from "./renderer-bench";

interface FrameRow {
  readonly fixture: string;
  readonly scenario: string;
  readonly meanMs: number;
  readonly frames: number;
  readonly diff?: Diff;
}

interface Diff {
  readonly pixels: number;
  readonly maxChannel: number;
}

const kFrames = 60;

function probe(): Record<string, boolean | string> {
  const ctx = document.createElement("canvas").getContext("2d");
  return {
    userAgent: navigator.userAgent,
    filter: ctx !== null && "filter" in ctx,
    roundRect: ctx !== null && "roundRect" in ctx,
    imageSmoothingQuality: ctx !== null && "imageSmoothingQuality" in ctx,
    offscreenCanvas: typeof OffscreenCanvas !== "undefined",
  };
}

function finished(): Promise<void> {
  return new Promise((resolve) => {
    const poll = (): void => {
      if (window.benchResults !== undefined || window.benchError !== undefined) resolve();
      else setTimeout(poll, 50);
    };
    poll();
  });
}

// Mean interval between animation frames while every frame draws the dragged document.
function paced(draw: (i: number) => void): Promise<number> {
  return new Promise((resolve) => {
    let i = 0;
    let started = 0;
    const step = (): void => {
      if (i === 5) started = performance.now();
      if (i === kFrames + 5) {
        resolve((performance.now() - started) / kFrames);
        return;
      }
      draw(i);
      i += 1;
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  });
}

async function dragFrames(name: string, scale: number, rows: FrameRow[]): Promise<void> {
  const image = new Image();
  image.src = "/fixtures/" + name;
  await image.decode();
  const w = image.naturalWidth;
  const h = image.naturalHeight;
  const canvas = document.createElement("canvas");
  canvas.width = w;
  canvas.height = h;
  // Shown at window width, as the editor shows the screen.
  canvas.style.cssText = "position:fixed;left:0;top:0;width:100vw;height:auto";
  document.body.append(canvas);
  const ctx = canvas.getContext("2d");
  if (ctx === null) throw new Error("no 2d context");
  const base = newDocument(w, h, scale);
  const marks = typicalMarks(w, h);
  const dragged = (i: number): EditorDocument => ({
    ...base,
    marks: marks.map((m) =>
      m.kind === "freehand"
        ? { ...m, points: m.points.map((p) => ({ x: p.x + i, y: p.y - i / 2 })) }
        : m,
    ),
  });
  const input = (i: number): RenderInput => ({
    doc: dragged(i),
    image,
    viewScale: 1 / scale,
    ui: { editingId: null, selectedId: "f0", selection: null },
  });
  const full = await paced((i) => renderDocument(ctx, input(i)));
  rows.push({
    fixture: name,
    scenario: "rAF drag frame, 18 marks, full redraw",
    meanMs: full,
    frames: kFrames,
  });
  const cache = createLayerCache();
  cache.render(ctx, input(0), false);
  const cached = await paced((i) => cache.render(ctx, input(i), true));
  rows.push({
    fixture: name,
    scenario: "rAF drag frame, 18 marks, cached layer",
    meanMs: cached,
    frames: kFrames,
    diff: compare(ctx, input(kFrames + 4)),
  });
  // The renderer benchmark's own check drags much further: the stroke partly leaves the canvas.
  cache.render(ctx, input(999), true);
  rows.push({
    fixture: name,
    scenario: "cached layer at drag offset 999",
    meanMs: 0,
    frames: 0,
    diff: compare(ctx, input(999)),
  });
  cache.clear();
  canvas.remove();
}

// How far the last cached-layer frame is from a full redraw of the same document.
function compare(shown: CanvasRenderingContext2D, input: RenderInput): Diff {
  const { width, height } = shown.canvas;
  const check = document.createElement("canvas");
  check.width = width;
  check.height = height;
  const ctx = check.getContext("2d");
  if (ctx === null) throw new Error("no 2d context");
  renderDocument(ctx, input);
  const a = shown.getImageData(0, 0, width, height).data;
  const b = ctx.getImageData(0, 0, width, height).data;
  let pixels = 0;
  let maxChannel = 0;
  for (let i = 0; i < a.length; i += 4) {
    let differs = false;
    for (let c = 0; c < 4; c += 1) {
      const d = Math.abs((a[i + c] ?? 0) - (b[i + c] ?? 0));
      if (d > 0) differs = true;
      if (d > maxChannel) maxChannel = d;
    }
    if (differs) pixels += 1;
  }
  check.width = 1;
  return { pixels, maxChannel };
}

async function main(): Promise<void> {
  await finished();
  const frames: FrameRow[] = [];
  if (window.benchError === undefined) {
    await dragFrames("ui1080.png", 1, frames);
    await dragFrames("ui4k2x.png", 2, frames);
  }
  await invoke("bench_report", {
    rows: window.benchResults ?? [],
    frames,
    error: window.benchError ?? null,
    probe: probe(),
  });
}

main().catch((error: unknown) => {
  void invoke("bench_report", {
    rows: [],
    frames: [],
    error: String(error instanceof Error ? (error.stack ?? error.message) : error),
    probe: probe(),
  });
});
