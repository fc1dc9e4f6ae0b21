import type { Rect } from "../model/types";
import type { MeasureLine } from "../geometry/text-box";
import { boxArea, boxesOverlap, boxIntersection, boxUnion, type Box } from "./box";
import { browserHost } from "./host";
import { keepingMeasure, surfaceMeasure } from "./marks";
import { beginFrame, renderPasses, type RenderInput, type RenderPass } from "./renderer";
import { createShadowCache, createStrokeLayer } from "./shadow";
import type { DrawingSurface, SurfaceHost } from "./surface";

// An export's pixels, width × height of them, read box by box: straight RGBA rows as
// getImageData gives them. Read at once: the surface they come from draws on. The measure
// lays out texts as that surface does, leaving it as it was.
export interface ExportPixels {
  readonly width: number;
  readonly height: number;
  readonly measure: MeasureLine;
  read(box: Box): Uint8ClampedArray;
}

// What a shown canvas offers export: its last frame as export draws it, or null (see
// LayerCache.exportFrame).
export type DrawnFrame = (input: RenderInput) => ExportPixels | null;

// Draws the editor canvas without redrawing, or repainting, what a change does not touch.
//
// The drawing is a list of passes (image, conceals, highlights, spotlights, marks, decorations)
// whose keys name what each depends on and whose ink says where each can change pixels.
//
// While dragging, the surface as it stands below the first pass that changed is kept in a layer,
// drawn off screen; later frames whose passes below that point are unchanged start from the
// layer and draw only the passes above it.
//
// A frame whose changed passes (old and new) ink only part of the canvas is composed off screen
// in those boxes alone and copied onto the canvas box by box. The web view repaints only what
// the canvas was drawn on, and its cost grows with that area (at scale 2 a moving outline over
// most of a 4K image cost 40-76 ms of repaint per frame as a whole, a few as its edges).
//
// Every frame equals a full redraw pixel for pixel: passes run on exactly the pixels a full
// redraw would give them, a pixel changes only where a changed pass inks, and copies are whole
// pixels with smoothing off onto cleared pixels.
export interface LayerCache {
  render(surface: DrawingSurface, input: RenderInput, dragging: boolean): void;
  // The document as export draws it (input without ui), from the last frame rendered onto
  // `surface`: its pixels, with those of the boxes its decorations inked composed again
  // without them. Null unless that frame drew every pass of this input on this frame.
  exportFrame(surface: DrawingSurface, input: RenderInput): ExportPixels | null;
  // The surface's pixels were cleared (a canvas resized): the next frame is drawn whole, and
  // until then there is no frame to export.
  surfaceCleared(): void;
  // Frees the surfaces kept, e.g. when the editor shows another shot.
  clear(): void;
}

interface Layer {
  readonly surface: DrawingSurface;
  keys: (readonly unknown[])[];
}

// Beyond this share of the canvas a frame is drawn in full: composing and copying would cost
// more than they save.
const partialShareLimit = 0.5;
// Few boxes: the web view repaints up to ten separate rectangles, more as their bounds.
const boxLimit = 4;
const manyBoxes = 64;

export function createLayerCache(host: SurfaceHost = browserHost): LayerCache {
  let layer: Layer | null = null;
  let scratch: DrawingSurface | null = null;
  let frameKey: readonly unknown[] = [];
  let last: readonly RenderPass[] = [];
  const strokes = createStrokeLayer(host);
  const shadows = createShadowCache(host, true);

  return {
    render(surface, input, dragging) {
      shadows.keepOnly(new Set(input.doc.marks.map((m) => m.id)));
      const passes = renderPasses(input, host, strokes, shadows);
      const keys = passes.map((p) => p.key);
      const { doc } = input;
      const { width, height } = surface.canvas;
      const nextFrameKey = frameKeyOf(input, width, height);
      if (!sameKey(frameKey, nextFrameKey)) {
        if (layer !== null) layer.keys = [];
        last = [];
        frameKey = nextFrameKey;
      }
      let start = layer !== null && samePrefix(layer.keys, keys) ? layer.keys.length : 0;
      if (dragging) {
        let split = firstDifference(
          last.map((p) => p.key),
          keys,
        );
        // The press that starts a drag changes only the decorations: keep the layer below the
        // selected mark, the one about to move, so its moves draw only that mark and those above.
        const selected = doc.marks.find((m) => m.id === input.ui?.selectedId);
        const below = keys.findIndex((k) => k.length === 1 && k[0] === selected);
        if (start === 0 && below > 0 && below < split) split = below;
        if (split > start && split < passes.length) {
          layer = extendLayer(layer, start, split, passes, keys, doc, width, height, host);
          start = layer === null ? 0 : split;
        }
      }
      const boxes = last.length > 0 ? damage(last, passes, surface, doc) : null;
      const target = boxes === null ? null : scratchFor(width, height);
      if (boxes !== null && target !== null) {
        compose(boxes, passes, start, layer, target, doc);
        for (const box of boxes) copyBox(target, surface, box, true);
      } else {
        if (start > 0 && layer !== null) copyBox(layer.surface, surface, wholeBox(surface), false);
        drawPasses(surface, doc, passes, start, passes.length, start === 0);
      }
      last = passes;
    },
    exportFrame(surface, input) {
      const { width, height } = surface.canvas;
      const decorations = last[last.length - 1];
      if (input.ui !== undefined || decorations === undefined) return null;
      if (!sameKey(frameKey, frameKeyOf(input, width, height))) return null;
      // A text under editing is drawn by export but not on the canvas: the lengths differ.
      const passes = renderPasses(input, host, null, shadows);
      if (last.length !== passes.length + 1) return null;
      if (!passes.every((p, i) => sameKey(p.key, passAt(last, i).key))) return null;
      const boxes: Box[] = [];
      surface.save();
      const measure = surfaceMeasure(surface);
      for (const r of decorations.ink(measure)) {
        const box = canvasBox(r, input.doc, width, height);
        if (box !== null) boxes.push(box);
      }
      surface.restore();
      const under = boxes.length === 0 ? null : scratchFor(width, height);
      if (boxes.length > 0 && under === null) return null;
      if (under !== null) compose(boxes, passes, 0, null, under, input.doc);
      return {
        width,
        height,
        measure: keepingMeasure(surface),
        read(box) {
          const data = surface.getImageData(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0).data;
          if (under === null) return data;
          for (const decorated of boxes) {
            const part = boxIntersection(box, decorated);
            if (part !== null) copyPixels(under, part, data, box);
          }
          return data;
        },
      };
    },
    surfaceCleared() {
      last = [];
    },
    clear() {
      strokes.clear();
      shadows.clear();
      if (layer !== null) layer.surface.canvas.width = 0;
      if (scratch !== null) scratch.canvas.width = 0;
      layer = null;
      scratch = null;
      last = [];
      frameKey = [];
    },
  };

  function scratchFor(width: number, height: number): DrawingSurface | null {
    if (scratch === null || scratch.canvas.width !== width || scratch.canvas.height !== height) {
      if (scratch !== null) scratch.canvas.width = 0;
      scratch = host.createSurface(width, height);
    }
    return scratch;
  }
}

function frameKeyOf(input: RenderInput, width: number, height: number): unknown[] {
  const { doc } = input;
  return [
    input.image,
    doc.width,
    doc.height,
    doc.scale,
    doc.crop.x,
    doc.crop.y,
    doc.crop.width,
    doc.crop.height,
    width,
    height,
  ];
}

function drawPasses(
  surface: DrawingSurface,
  doc: RenderInput["doc"],
  passes: readonly RenderPass[],
  from: number,
  to: number,
  clear: boolean,
): void {
  beginFrame(surface, doc, clear);
  for (let i = from; i < to; i += 1) passes[i]?.draw(surface);
  surface.restore();
}

// The layer holding passes [0, to), drawn on from what it holds of [0, from).
function extendLayer(
  layer: Layer | null,
  from: number,
  to: number,
  passes: readonly RenderPass[],
  keys: (readonly unknown[])[],
  doc: RenderInput["doc"],
  width: number,
  height: number,
  host: SurfaceHost,
): Layer | null {
  let target = layer?.surface ?? null;
  if (target === null || target.canvas.width !== width || target.canvas.height !== height) {
    if (target !== null) target.canvas.width = 0;
    target = host.createSurface(width, height);
    if (target === null) return null;
    from = 0;
  }
  drawPasses(target, doc, passes, from, to, from === 0);
  return { surface: target, keys: keys.slice(0, to) };
}

// The canvas boxes where this frame's pixels can differ from the last frame's: the ink of every
// pass that changed, before and after. Passes are matched by place when their number stayed,
// else by the common start and end of the two lists. Null when a full frame is cheaper.
function damage(
  before: readonly RenderPass[],
  after: readonly RenderPass[],
  surface: DrawingSurface,
  doc: RenderInput["doc"],
): Box[] | null {
  const changed: RenderPass[] = [];
  if (before.length === after.length) {
    before.forEach((pass, i) => {
      const other = after[i] as RenderPass;
      if (!sameKey(pass.key, other.key)) changed.push(pass, other);
    });
  } else {
    const shorter = Math.min(before.length, after.length);
    let head = 0;
    while (head < shorter && sameKey(passAt(before, head).key, passAt(after, head).key)) head += 1;
    let tail = 0;
    while (
      tail < shorter - head &&
      sameKey(
        passAt(before, before.length - 1 - tail).key,
        passAt(after, after.length - 1 - tail).key,
      )
    )
      tail += 1;
    changed.push(
      ...before.slice(head, before.length - tail),
      ...after.slice(head, after.length - tail),
    );
  }
  const { width, height } = surface.canvas;
  surface.save();
  const measure = surfaceMeasure(surface);
  const boxes: Box[] = [];
  for (const pass of changed) {
    for (const r of pass.ink(measure)) {
      const box = canvasBox(r, doc, width, height);
      if (box !== null) boxes.push(box);
    }
  }
  surface.restore();
  // Many changed marks at once (a cleared or undone document): a full frame, without the
  // joining's cubic cost.
  if (boxes.length > manyBoxes) return null;
  const merged = mergeBoxes(boxes);
  const area = merged.reduce((sum, b) => sum + boxArea(b), 0);
  return area <= partialShareLimit * width * height ? merged : null;
}

function passAt(passes: readonly RenderPass[], i: number): RenderPass {
  return passes[i] as RenderPass;
}

// Image pixels to the whole canvas pixels covering them, within the canvas.
function canvasBox(r: Rect, doc: RenderInput["doc"], width: number, height: number): Box | null {
  const x0 = Math.max(0, Math.floor(r.x - doc.crop.x));
  const y0 = Math.max(0, Math.floor(r.y - doc.crop.y));
  const x1 = Math.min(width, Math.ceil(r.x + r.width - doc.crop.x));
  const y1 = Math.min(height, Math.ceil(r.y + r.height - doc.crop.y));
  return x1 > x0 && y1 > y0 ? { x0, y0, x1, y1 } : null;
}

// Joins the two boxes whose union adds the least area, while that is at most a quarter of
// their own or more than `boxLimit` boxes are left: an outline's old and new edges become one
// strip each.
function mergeBoxes(boxes: readonly Box[]): Box[] {
  const list = [...boxes];
  for (;;) {
    let best: [number, number, number] | null = null;
    for (let i = 0; i < list.length; i += 1) {
      for (let j = i + 1; j < list.length; j += 1) {
        const a = list[i] as Box;
        const b = list[j] as Box;
        const own = boxArea(a) + boxArea(b);
        const waste = (boxArea(boxUnion(a, b)) - own) / own;
        if (best === null || waste < best[2]) best = [i, j, waste];
      }
    }
    if (best === null || (best[2] > 0.25 && list.length <= boxLimit)) return list;
    const [i, j] = best;
    list[i] = boxUnion(list[i] as Box, list[j] as Box);
    list.splice(j, 1);
  }
}

// The frame within `boxes`, composed on the scratch surface from the layer (or from nothing)
// and the passes from `start` that ink there. Unclipped: Skia antialiases shapes differently
// under a clip (up to 16 levels, well inside it), so only whole drawings give the pixels of a
// full redraw; what they put outside the boxes is never copied.
function compose(
  boxes: readonly Box[],
  passes: readonly RenderPass[],
  start: number,
  layer: Layer | null,
  scratch: DrawingSurface,
  doc: RenderInput["doc"],
): void {
  const base = start > 0 && layer !== null ? layer.surface : null;
  for (const box of boxes) {
    if (base !== null) copyBox(base, scratch, box, true);
    else clearBox(scratch, box);
  }
  const { width, height } = scratch.canvas;
  beginFrame(scratch, doc, false);
  const measure = surfaceMeasure(scratch);
  for (let i = base === null ? 0 : start; i < passes.length; i += 1) {
    const pass = passAt(passes, i);
    const inks = pass.ink(measure).some((r) => {
      const box = canvasBox(r, doc, width, height);
      return box !== null && boxes.some((b) => boxesOverlap(b, box));
    });
    if (inks) pass.draw(scratch);
  }
  scratch.restore();
}

// The pixels of `part` on `from` into `data`, the pixels of `box` (which holds `part`).
function copyPixels(from: DrawingSurface, part: Box, data: Uint8ClampedArray, box: Box): void {
  const w = part.x1 - part.x0;
  const row = w * 4;
  const pixels = from.getImageData(part.x0, part.y0, w, part.y1 - part.y0).data;
  const width = box.x1 - box.x0;
  for (let y = part.y0; y < part.y1; y += 1) {
    const at = (y - part.y0) * row;
    data.set(pixels.subarray(at, at + row), ((y - box.y0) * width + part.x0 - box.x0) * 4);
  }
}

function clearBox(surface: DrawingSurface, box: Box): void {
  surface.save();
  surface.setTransform(1, 0, 0, 1, 0, 0);
  surface.clearRect(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
  surface.restore();
}

// Replaces `to`'s pixels in the box with `from`'s, premultiplied values and all. With `clear`
// the box is cleared and drawn over, so the canvas repaints that box only ("copy" would
// repaint the whole canvas); without, the "copy" operator replaces the whole surface.
function copyBox(from: DrawingSurface, to: DrawingSurface, box: Box, clear: boolean): void {
  const w = box.x1 - box.x0;
  const h = box.y1 - box.y0;
  to.save();
  to.setTransform(1, 0, 0, 1, 0, 0);
  to.imageSmoothingEnabled = false;
  if (clear) to.clearRect(box.x0, box.y0, w, h);
  else to.globalCompositeOperation = "copy";
  to.drawImage(from.canvas, box.x0, box.y0, w, h, box.x0, box.y0, w, h);
  to.restore();
}

function wholeBox(surface: DrawingSurface): Box {
  return { x0: 0, y0: 0, x1: surface.canvas.width, y1: surface.canvas.height };
}

function sameKey(a: readonly unknown[], b: readonly unknown[]): boolean {
  return a.length === b.length && a.every((v, i) => v === b[i]);
}

function samePrefix(
  prefix: readonly (readonly unknown[])[],
  keys: readonly (readonly unknown[])[],
): boolean {
  if (prefix.length === 0 || prefix.length > keys.length) return false;
  return prefix.every((k, i) => {
    const other = keys[i];
    return other !== undefined && sameKey(k, other);
  });
}

function firstDifference(
  a: readonly (readonly unknown[])[],
  b: readonly (readonly unknown[])[],
): number {
  let i = 0;
  while (i < a.length && i < b.length) {
    const x = a[i];
    const y = b[i];
    if (x === undefined || y === undefined || !sameKey(x, y)) break;
    i += 1;
  }
  return i;
}
