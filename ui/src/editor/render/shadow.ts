import type { FreehandMark, Mark, Point, RectMark } from "../model/types";
import {
  drawShape,
  freehandPieces,
  plainShadow,
  strokeFreehand,
  withMarkShadow,
  type FreehandPiece,
  type ShadowPaint,
} from "./marks";
import { boxesOverlap, boxUnion, type Box } from "./box";
import type { DrawingSurface, SurfaceHost } from "./surface";

// The canvas draws the mark shadow (blur 3 × s) in WebKitGTK on a slow path whose cost grows
// with the area of the shadowed shape's bounding box, clip included: an outline rectangle over
// most of a 4K image took about a second, the same shape clipped to a small box a few
// milliseconds. So big marks are drawn in pieces that each see only a small area, and every
// piece is drawn exactly as the whole would be: the pixels match a plain shadowed drawing.

// Surface pixels are the image pixels less the crop's corner (the renderer's translation).
export type Origin = Point;

// How far the shadow reaches beyond the ink: three standard deviations of the blur (1.5 × s),
// its 1 × s downward offset, and room for antialiasing.
export function shadowReach(s: number): number {
  return Math.ceil(5.5 * s) + 2;
}

// Rect marks as nine pieces of a small drawing: a rectangle with the same corner radius, stroke
// and sub-pixel position but a short middle is drawn (shadow and all) onto a scratch surface;
// its corners are copied as they are and one column and one row of its middle, where ink and
// shadow no longer change along the edge, are repeated over the long sides. Copies are whole
// pixels with smoothing off, so nothing is resampled.
export function drawRectMark(
  surface: DrawingSurface,
  mark: RectMark,
  s: number,
  origin: Origin,
  host: SurfaceHost,
  shadow: ShadowPaint = plainShadow,
): void {
  const r = mark.rect;
  const reach = (mark.fill === "outline" ? (mark.size * s) / 2 : 0) + shadowReach(s);
  const span = 2 * (3 * s + reach) + 4;
  const kx = Math.max(0, Math.floor(r.width - span));
  const ky = Math.max(0, Math.floor(r.height - span));
  if (kx === 0 && ky === 0) {
    drawShape(surface, mark, s, shadow);
    return;
  }
  const x = r.x - origin.x;
  const y = r.y - origin.y;
  const pad = Math.ceil(reach) + 1;
  const ox = Math.floor(x) - pad;
  const oy = Math.floor(y) - pad;
  const sw = Math.ceil(x - ox + r.width - kx + reach) + 2;
  const sh = Math.ceil(y - oy + r.height - ky + reach) + 2;
  const scratch = host.createSurface(sw, sh);
  if (scratch === null) {
    drawShape(surface, mark, s);
    return;
  }
  drawShape(
    scratch,
    { ...mark, rect: { x: x - ox, y: y - oy, width: r.width - kx, height: r.height - ky } },
    s,
  );
  // The first scratch column (row) of the unchanging middle.
  const ax = Math.ceil(x - ox + 3 * s + reach) + 1;
  const ay = Math.ceil(y - oy + 3 * s + reach) + 1;
  const columns = segments(sw, ax, kx, ox);
  const rows = segments(sh, ay, ky, oy);
  // The middle's middle repeats one pixel over the whole inside: of an outline that pixel is
  // clear, and drawing it cost milliseconds over a big rectangle for nothing.
  const clearMiddle = kx > 0 && ky > 0 && scratch.getImageData(ax, ay, 1, 1).data[3] === 0;
  surface.save();
  surface.setTransform(1, 0, 0, 1, 0, 0);
  surface.imageSmoothingEnabled = false;
  for (const c of columns) {
    for (const w of rows) {
      if (clearMiddle && c.size === 1 && w.size === 1) continue;
      surface.drawImage(scratch.canvas, c.from, w.from, c.size, w.size, c.to, w.to, c.span, w.span);
    }
  }
  surface.restore();
  scratch.canvas.width = 0;
}

interface Segment {
  from: number; // scratch start
  size: number; // scratch length
  to: number; // surface start
  span: number; // surface length
}

// A side of the scratch drawing: before the middle, the middle's one line repeated k times,
// and the rest shifted by k.
function segments(length: number, middle: number, k: number, offset: number): Segment[] {
  if (k === 0) return [{ from: 0, size: length, to: offset, span: length }];
  return [
    { from: 0, size: middle, to: offset, span: middle },
    { from: middle, size: 1, to: offset + middle, span: k },
    { from: middle, size: length - middle, to: offset + middle + k, span: length - middle },
  ];
}

const cellSize = 64;

// A freehand stroke: its shadow cell by cell (drawFreehandShadow), then its ink in one piece,
// since the canvas's antialiasing of a long path changes slightly under a clip.
// The shadow goes through a scratch surface on the same grid, as it does through the kept layer
// of a growing stroke, so both give the same pixels.
export function drawFreehandMark(
  surface: DrawingSurface,
  mark: FreehandMark,
  s: number,
  origin: Origin,
  host: SurfaceHost,
): void {
  const pieces = freehandPieces(mark.points);
  const area = strokeArea(pieces, (mark.size * s) / 2 + shadowReach(s), origin, surface.canvas);
  if (area !== null) {
    const x0 = Math.floor(area.x0 / cellSize) * cellSize;
    const y0 = Math.floor(area.y0 / cellSize) * cellSize;
    const scratch = host.createSurface(area.x1 - x0, area.y1 - y0);
    if (scratch === null) {
      drawFreehandShadow(surface, mark, s, origin, pieces);
    } else {
      const at = { x: origin.x + x0, y: origin.y + y0 };
      scratch.translate(-at.x, -at.y);
      drawFreehandShadow(scratch, mark, s, at, pieces);
      blit(surface, scratch, area.x0 - x0, area.y0 - y0, area);
      scratch.canvas.width = 0;
    }
  }
  strokeFreehand(surface, mark, s, pieces, null, "ink");
}

// The whole-pixel box, within the surface, that the stroke's shadow and ink can reach.
function strokeArea(
  pieces: readonly FreehandPiece[],
  pad: number,
  origin: Origin,
  canvas: { width: number; height: number },
): Box | null {
  const first = pieces[0];
  if (first === undefined) return null;
  let all = padBox(first.box, pad, origin);
  for (const piece of pieces) all = boxUnion(all, padBox(piece.box, pad, origin));
  const box = {
    x0: Math.max(0, Math.floor(all.x0)),
    y0: Math.max(0, Math.floor(all.y0)),
    x1: Math.min(canvas.width, Math.ceil(all.x1)),
    y1: Math.min(canvas.height, Math.ceil(all.y1)),
  };
  return box.x1 > box.x0 && box.y1 > box.y0 ? box : null;
}

// Copies the box of `from` starting at (sx, sy) onto the surface's box, whole pixels.
function blit(
  surface: DrawingSurface,
  from: DrawingSurface,
  sx: number,
  sy: number,
  to: Box,
): void {
  const w = to.x1 - to.x0;
  const h = to.y1 - to.y0;
  surface.save();
  surface.setTransform(1, 0, 0, 1, 0, 0);
  surface.imageSmoothingEnabled = false;
  surface.drawImage(from.canvas, sx, sy, w, h, to.x0, to.y0, w, h);
  surface.restore();
}

// The shadow of a freehand stroke alone, over the cells of a 64-pixel grid it can reach. Each
// run of neighbouring cells in a row is clipped and sees only the pieces of the stroke that can
// reach it, so the shadow's slow path works on a thin band along the stroke. With `clearFirst`
// each run is cleared first (for updating a kept layer); `only` limits the drawing to the cells
// that box touches.
export function drawFreehandShadow(
  surface: DrawingSurface,
  mark: FreehandMark,
  s: number,
  origin: Origin,
  pieces: readonly FreehandPiece[] = freehandPieces(mark.points),
  only: Box | null = null,
  clearFirst = false,
): void {
  if (pieces.length === 0) return;
  const pad = (mark.size * s) / 2 + shadowReach(s);
  const { width, height } = surface.canvas;
  const cols = Math.ceil(width / cellSize);
  const rows = Math.ceil(height / cellSize);
  const boxes = pieces.map((piece) => padBox(piece.box, pad, origin));
  const cells = new Set<number>();
  const mark1 = (b: Box): void => {
    const c0 = Math.max(0, Math.floor(b.x0 / cellSize));
    const c1 = Math.min(cols - 1, Math.floor(b.x1 / cellSize));
    const r0 = Math.max(0, Math.floor(b.y0 / cellSize));
    const r1 = Math.min(rows - 1, Math.floor(b.y1 / cellSize));
    for (let r = r0; r <= r1; r += 1) for (let c = c0; c <= c1; c += 1) cells.add(r * cols + c);
  };
  if (only === null) boxes.forEach(mark1);
  else mark1(only);
  // Single cells, never merged: every way of drawing a stroke then clips its shadow the same,
  // so a kept layer updated cell by cell equals one drawn anew.
  const runs: Box[] = [];
  for (const cell of [...cells].sort((a, b) => a - b)) {
    const r = Math.floor(cell / cols);
    const c = cell % cols;
    runs.push({
      x0: c * cellSize,
      y0: r * cellSize,
      x1: Math.min(width, (c + 1) * cellSize),
      y1: Math.min(height, (r + 1) * cellSize),
    });
  }
  for (const run of runs) {
    const keep = boxes.map((b) => boxesOverlap(b, run));
    if (!clearFirst && !keep.includes(true)) continue;
    surface.save();
    const x = run.x0 + origin.x;
    const y = run.y0 + origin.y;
    if (clearFirst) surface.clearRect(x, y, run.x1 - run.x0, run.y1 - run.y0);
    surface.beginPath();
    surface.rect(x, y, run.x1 - run.x0, run.y1 - run.y0);
    surface.clip();
    // The ink is moved off the surface; only its shadow lands.
    const shadowShift = 2 * (width + height) + 1000;
    if (keep.includes(true)) strokeFreehand(surface, mark, s, pieces, keep, { shadowShift });
    surface.restore();
  }
}

function padBox(
  b: { x0: number; y0: number; x1: number; y1: number },
  pad: number,
  origin: Origin,
): Box {
  return {
    x0: b.x0 - pad - origin.x,
    y0: b.y0 - pad - origin.y,
    x1: b.x1 + pad - origin.x,
    y1: b.y1 + pad - origin.y,
  };
}

// The shadow of the newest freehand stroke kept on a layer of its own while the stroke grows: a
// frame that only appended points redraws the shadow in the cells around the new pieces (and
// the old last piece, which the new ones replace), copies the stroke's box from the layer and
// draws the ink on it.
export interface StrokeLayer {
  draw(surface: DrawingSurface, mark: FreehandMark, s: number, origin: Origin): void;
  clear(): void;
}

interface Kept {
  readonly mark: FreehandMark;
  readonly s: number;
  readonly origin: Origin;
  readonly pieces: FreehandPiece[];
  readonly surface: DrawingSurface;
}

export function createStrokeLayer(host: SurfaceHost): StrokeLayer {
  let kept: Kept | null = null;
  return {
    draw(surface, mark, s, origin) {
      const { width, height } = surface.canvas;
      const pieces = freehandPieces(mark.points);
      const pad = (mark.size * s) / 2 + shadowReach(s);
      if (pieces.length === 0) return;
      const old = kept;
      let layer = old?.surface ?? null;
      if (layer === null || layer.canvas.width !== width || layer.canvas.height !== height) {
        layer = host.createSurface(width, height);
        if (layer === null) {
          drawFreehandMark(surface, mark, s, origin, host);
          return;
        }
      }
      const grown = old !== null && old.surface === layer && extends_(old, mark, s, origin);
      // The layer lies on the surface pixel for pixel, drawn in image pixels like the surface.
      layer.setTransform(1, 0, 0, 1, -origin.x, -origin.y);
      if (grown) {
        // The old last piece ran to the old last point; the new ones start where it started.
        const from = old.pieces.length - 1;
        let dirty = padBox(old.pieces[from]?.box ?? pieces[from]!.box, pad, origin);
        for (let i = from; i < pieces.length; i += 1) {
          dirty = boxUnion(dirty, padBox(pieces[i]!.box, pad, origin));
        }
        drawFreehandShadow(layer, mark, s, origin, pieces, dirty, true);
      } else {
        layer.save();
        layer.setTransform(1, 0, 0, 1, 0, 0);
        layer.clearRect(0, 0, width, height);
        layer.restore();
        drawFreehandShadow(layer, mark, s, origin, pieces);
      }
      kept = { mark, s, origin, pieces, surface: layer };
      const area = strokeArea(pieces, pad, origin, surface.canvas);
      if (area !== null) blit(surface, layer, area.x0, area.y0, area);
      strokeFreehand(surface, mark, s, pieces, null, "ink");
    },
    clear() {
      if (kept !== null) kept.surface.canvas.width = 0;
      kept = null;
    },
  };
}

// The same stroke with points only added at its end.
function extends_(old: Kept, mark: FreehandMark, s: number, origin: Origin): boolean {
  const before = old.mark;
  const n = before.points.length;
  return (
    before.id === mark.id &&
    before.color === mark.color &&
    before.size === mark.size &&
    old.s === s &&
    old.origin.x === origin.x &&
    old.origin.y === origin.y &&
    n > 0 &&
    mark.points.length >= n &&
    mark.points[0] === before.points[0] &&
    mark.points[n - 1] === before.points[n - 1]
  );
}

// Arrows, lines, ovals, small rects, counters and label boxes: the shadow alone is drawn onto a
// surface just large enough to hold it (the slow path then works on that box only, at the
// same sub-pixel position as on the surface), laid onto the surface, and the ink drawn over it
// as the canvas would. On screen the drawn shadow is kept per mark and laid again while mark,
// scale and crop stay, so a redraw of unchanged marks costs copies; export keeps nothing.
export interface ShadowCache {
  // The painter for one mark's shadow, its surface pixels being image pixels less `origin`.
  painter(mark: Mark, origin: Origin): ShadowPaint;
  // Frees what is kept for marks whose id is not in `ids`.
  keepOnly(ids: ReadonlySet<string>): void;
  clear(): void;
}

interface KeptShadow {
  readonly mark: Mark;
  readonly s: number;
  readonly origin: Origin;
  readonly x0: number;
  readonly y0: number;
  readonly w: number;
  readonly h: number;
  // At least w × h: a mark that moves or grows draws into the same surface while it fits, as
  // fresh memory for a big box costs more than its shadow (page faults).
  readonly surface: DrawingSurface;
}

// Beyond this area (a box over half of a 4K image, 17 MB) a kept shadow would cost about as
// much memory as a frame: such shadows are drawn plainly. Arrows and lines draw their plain
// shadow fast even when long (a diagonal over 60 % of a 4K image: 16 ms), so a big box, whose
// fresh memory alone costs more, is not worth keeping for them.
const keptAreaLimit = 4_200_000;
const keptAreaLimitThin = 1_000_000;

export function createShadowCache(host: SurfaceHost, keep: boolean): ShadowCache {
  const kept = new Map<string, KeptShadow>();
  return {
    painter(mark, origin) {
      return (surface, s, box, step) => {
        const reach = shadowReach(s);
        const x0 = Math.max(0, Math.floor(box.x0 - origin.x) - reach);
        const y0 = Math.max(0, Math.floor(box.y0 - origin.y) - reach);
        const x1 = Math.min(surface.canvas.width, Math.ceil(box.x1 - origin.x) + reach);
        const y1 = Math.min(surface.canvas.height, Math.ceil(box.y1 - origin.y) + reach);
        const w = x1 - x0;
        const h = y1 - y0;
        if (w <= 0 || h <= 0) return; // neither ink nor shadow reaches the surface
        const thin = mark.kind === "arrow" || mark.kind === "line";
        if (w * h > (thin ? keptAreaLimitThin : keptAreaLimit)) {
          plainShadow(surface, s, box, step);
          return;
        }
        let entry = kept.get(mark.id);
        const same =
          entry !== undefined &&
          entry.mark === mark &&
          entry.s === s &&
          entry.origin.x === origin.x &&
          entry.origin.y === origin.y &&
          entry.x0 === x0 &&
          entry.y0 === y0 &&
          entry.w === w &&
          entry.h === h;
        if (!same) {
          let target = entry?.surface ?? null;
          if (target !== null && target.canvas.width >= w && target.canvas.height >= h) {
            target.setTransform(1, 0, 0, 1, 0, 0);
            target.clearRect(0, 0, w, h);
          } else {
            if (target !== null) target.canvas.width = 0;
            // Room to grow, so a mark being resized does not need new memory every frame.
            const room = entry === undefined ? 1 : 1.25;
            target = host.createSurface(
              Math.min(surface.canvas.width, Math.ceil(w * room)),
              Math.min(surface.canvas.height, Math.ceil(h * room)),
            );
          }
          if (target === null) {
            kept.delete(mark.id);
            plainShadow(surface, s, box, step);
            return;
          }
          target.save();
          target.beginPath();
          target.rect(0, 0, w, h);
          target.clip();
          target.setTransform(1, 0, 0, 1, -(origin.x + x0), -(origin.y + y0));
          // The ink is moved off the box; only its shadow lands.
          withMarkShadow(target, s, () => step(target), 2 * (w + h) + 1000);
          target.restore();
          entry = { mark, s, origin, x0, y0, w, h, surface: target };
          if (keep) kept.set(mark.id, entry);
        }
        const shown = entry as KeptShadow;
        blit(surface, shown.surface, 0, 0, { x0, y0, x1, y1 });
        if (!keep) shown.surface.canvas.width = 0;
        surface.save();
        step(surface);
        surface.restore();
      };
    },
    keepOnly(ids) {
      for (const [id, entry] of kept) {
        if (ids.has(id)) continue;
        entry.surface.canvas.width = 0;
        kept.delete(id);
      }
    },
    clear() {
      for (const entry of kept.values()) entry.surface.canvas.width = 0;
      kept.clear();
    },
  };
}
