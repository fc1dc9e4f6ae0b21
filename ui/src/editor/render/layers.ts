import { browserHost } from "./host";
import { beginFrame, renderPasses, type RenderInput, type RenderPass } from "./renderer";
import { createShadowCache, createStrokeLayer } from "./shadow";
import type { DrawingSurface, SurfaceHost } from "./surface";

// Draws the editor canvas during a drag without redrawing what the drag does not touch.
//
// The drawing is a list of passes (image, conceals, highlights, spotlights, marks, decorations)
// whose keys name what each depends on. While dragging, the surface as it stands below the first
// pass that changed since the previous frame is kept in a layer; later frames whose passes below
// that point are unchanged start from a copy of the layer and draw only the passes above it.
// The passes run on exactly the pixels a full redraw would give them, and the layer is copied
// with the "copy" operator, so every frame equals a full redraw pixel for pixel (the newest
// stroke's shadow layer and the kept mark shadows, see shadow.ts, draw as a full redraw does).
export interface LayerCache {
  render(surface: DrawingSurface, input: RenderInput, dragging: boolean): void;
  // Frees the layer's surface, e.g. when the editor shows another shot.
  clear(): void;
}

interface Layer {
  readonly surface: DrawingSurface;
  keys: (readonly unknown[])[];
}

export function createLayerCache(host: SurfaceHost = browserHost): LayerCache {
  let layer: Layer | null = null;
  let frameKey: readonly unknown[] = [];
  let lastKeys: (readonly unknown[])[] = [];
  const strokes = createStrokeLayer(host);
  const shadows = createShadowCache(host, true);

  return {
    render(surface, input, dragging) {
      shadows.keepOnly(new Set(input.doc.marks.map((m) => m.id)));
      const passes = renderPasses(input, host, strokes, shadows);
      const keys = passes.map((p) => p.key);
      const { doc } = input;
      const nextFrameKey = [
        input.image,
        doc.width,
        doc.height,
        doc.scale,
        doc.crop.x,
        doc.crop.y,
        doc.crop.width,
        doc.crop.height,
        surface.canvas.width,
        surface.canvas.height,
      ];
      if (!sameKey(frameKey, nextFrameKey)) {
        if (layer !== null) layer.keys = [];
        lastKeys = [];
        frameKey = nextFrameKey;
      }
      let start = 0;
      if (layer !== null && layer.keys.length > 0 && samePrefix(layer.keys, keys)) {
        copySurface(layer.surface, surface);
        start = layer.keys.length;
      }
      if (!dragging) {
        // No new layer outside a drag, but the one kept still serves while the passes below it
        // are the same: the frame after the release, a change of selection, a text edit above.
        drawPasses(surface, doc, passes, start, passes.length, start === 0);
        lastKeys = keys;
        return;
      }
      let split = firstDifference(lastKeys, keys);
      // The press that starts a drag changes only the decorations: keep the layer below the
      // selected mark, the one about to move, so its first move needs no full redraw.
      const selected = doc.marks.find((m) => m.id === input.ui?.selectedId);
      const below = keys.findIndex((k) => k.length === 1 && k[0] === selected);
      if (start === 0 && below > 0 && below < split) split = below;
      if (split > start && split < passes.length) {
        drawPasses(surface, doc, passes, start, split, start === 0);
        layer = keepLayer(layer, surface, host, keys.slice(0, split));
        drawPasses(surface, doc, passes, split, passes.length, false);
      } else {
        drawPasses(surface, doc, passes, start, passes.length, start === 0);
      }
      lastKeys = keys;
    },
    clear() {
      strokes.clear();
      shadows.clear();
      layer = null;
      lastKeys = [];
      frameKey = [];
    },
  };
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

function keepLayer(
  layer: Layer | null,
  surface: DrawingSurface,
  host: SurfaceHost,
  keys: (readonly unknown[])[],
): Layer | null {
  const { width, height } = surface.canvas;
  let target = layer?.surface ?? null;
  if (target === null || target.canvas.width !== width || target.canvas.height !== height) {
    target = host.createSurface(width, height);
    if (target === null) return null;
  }
  copySurface(surface, target);
  return { surface: target, keys };
}

// "copy" replaces the target's pixels with the source's, premultiplied values and all.
function copySurface(from: DrawingSurface, to: DrawingSurface): void {
  to.save();
  to.setTransform(1, 0, 0, 1, 0, 0);
  to.globalCompositeOperation = "copy";
  to.imageSmoothingEnabled = false;
  to.drawImage(from.canvas, 0, 0);
  to.restore();
}

function sameKey(a: readonly unknown[], b: readonly unknown[]): boolean {
  return a.length === b.length && a.every((v, i) => v === b[i]);
}

function samePrefix(
  prefix: readonly (readonly unknown[])[],
  keys: readonly (readonly unknown[])[],
): boolean {
  if (prefix.length > keys.length) return false;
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
