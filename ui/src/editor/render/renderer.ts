import { textLayout, type MeasureLine } from "../geometry/text-box";
import type { MarkContext } from "../kinds/kind";
import { kindOf } from "../kinds/registry";
import { markBounds, markHandles } from "../model/geometry";
import type { EditorDocument, Mark, Rect } from "../model/types";
import { drawConceal, drawHighlight, drawSpotlights } from "./effects";
import { browserHost } from "./host";
import { inflateRect, markInk, normalRect, ringRects } from "./ink";
import { surfaceMeasure } from "./marks";
import { createShadowCache, type ShadowCache, type StrokeLayer } from "./shadow";
import type { DrawingSurface, SurfaceHost, SurfaceImage } from "./surface";

export const selectionColor = "#5f6f84";

export interface RenderUi {
  readonly editingId: string | null;
  readonly selectedId: string | null;
  readonly selection: Rect | null;
}

export interface RenderInput {
  readonly doc: EditorDocument;
  readonly image: SurfaceImage;
  // On screen only; absent for export.
  readonly ui?: RenderUi;
  // View pixels per image pixel; export passes 1.
  readonly viewScale: number;
}

// One step of the drawing order. `key` names everything the step's pixels depend on beyond the
// frame (image, document size, scale, crop): equal keys draw equal pixels, which is what lets
// the drag cache skip the steps below a dragged mark.
export interface RenderPass {
  readonly key: readonly unknown[];
  draw(surface: DrawingSurface): void;
  // Where the pass may change pixels, in image pixels (see ink.ts).
  ink(measure: MeasureLine): readonly Rect[];
}

export type { MarkContext } from "../kinds/kind";

export function renderMark(
  surface: DrawingSurface,
  mark: Mark,
  s: number,
  context: MarkContext = { origin: { x: 0, y: 0 }, host: browserHost },
): void {
  const kind = kindOf(mark);
  // Conceals, highlights and spotlights are drawn in passes of their own, under every other mark.
  if (kind.drawClass !== "mark") return;
  const shadow = (context.shadows ?? createShadowCache(context.host, false)).painter(
    mark,
    context.origin,
  );
  kind.draw(surface, mark, s, context, shadow);
}

// Conceals, highlights and spotlights in passes of their own, then every other mark in list
// order; nothing of the last group is ever concealed, tinted or dimmed.
export function renderPasses(
  input: RenderInput,
  host: SurfaceHost = browserHost,
  strokes: StrokeLayer | null = null,
  shadows: ShadowCache = createShadowCache(host, false),
): RenderPass[] {
  const { doc, image, ui } = input;
  const origin = { x: doc.crop.x, y: doc.crop.y };
  // Only the newest stroke keeps a layer: it is the one that grows while it is drawn.
  const newest = doc.marks.findLast((m) => m.kind === "freehand");
  const plain: MarkContext = { origin, host, shadows };
  const kept: MarkContext = { origin, host, strokes, shadows };
  const whole = [{ x: 0, y: 0, width: doc.width, height: doc.height }];
  const passes: RenderPass[] = [
    { key: [image], draw: (surface) => surface.drawImage(image, 0, 0), ink: () => whole },
  ];
  const inkOf = (mark: Mark) => (measure: MeasureLine) => markInk(mark, doc.scale, measure);
  const classOf = (mark: Mark) => kindOf(mark).drawClass;
  for (const mark of doc.marks) {
    if (mark.kind === "conceal") {
      passes.push({
        key: [mark],
        draw: (surface) => drawConceal(surface, mark, image, doc, host),
        ink: inkOf(mark),
      });
    }
  }
  for (const mark of doc.marks) {
    if (mark.kind === "highlight")
      passes.push({
        key: [mark],
        draw: (surface) => drawHighlight(surface, mark),
        ink: inkOf(mark),
      });
  }
  const spots = doc.marks.filter((m) => m.kind === "spotlight");
  if (spots.length > 0)
    passes.push({ key: spots, draw: (surface) => drawSpotlights(surface, doc), ink: () => whole });
  const editingId = ui?.editingId ?? null;
  for (const mark of doc.marks) {
    if (classOf(mark) !== "mark") continue;
    if (mark.id === editingId) continue;
    passes.push({
      key: [mark],
      draw: (surface) => renderMark(surface, mark, doc.scale, mark === newest ? kept : plain),
      ink: inkOf(mark),
    });
  }
  if (ui !== undefined) {
    // A fresh key: decorations are always drawn anew.
    passes.push({
      key: [{}],
      draw: (surface) => drawDecorations(surface, input, ui),
      ink: (measure) => decorationsInk(input, ui, measure),
    });
  }
  return passes;
}

// Clears the surface and puts the crop's top-left corner on its origin.
export function beginFrame(surface: DrawingSurface, doc: EditorDocument, clear: boolean): void {
  surface.save();
  surface.setTransform(1, 0, 0, 1, 0, 0);
  if (clear) surface.clearRect(0, 0, surface.canvas.width, surface.canvas.height);
  surface.translate(-doc.crop.x, -doc.crop.y);
}

export function renderDocument(
  surface: DrawingSurface,
  input: RenderInput,
  host: SurfaceHost = browserHost,
): void {
  beginFrame(surface, input.doc, true);
  for (const pass of renderPasses(input, host)) pass.draw(surface);
  surface.restore();
}

// The box the selection frame goes around: a text's is its laid-out box.
function selectedBounds(mark: Mark, doc: EditorDocument, measure: MeasureLine): Rect {
  const lookup = (m: Mark) =>
    m.kind === "text" ? textLayout(m, doc.scale, measure).box : undefined;
  return markBounds(mark, lookup, doc.scale);
}

// The marquee shades the whole crop; the dashed frame is a ring 4 view pixels out of the
// selected mark's bounds, each handle a box of 8 around its point, both stroked a view pixel
// wide.
function decorationsInk(input: RenderInput, ui: RenderUi, measure: MeasureLine): Rect[] {
  const { doc } = input;
  const marquee = ui.selection;
  if (marquee !== null && marquee.width > 0 && marquee.height > 0)
    return [inflateRect(doc.crop, 2)];
  const selected =
    ui.selectedId === null ? undefined : doc.marks.find((m) => m.id === ui.selectedId);
  if (selected === undefined) return [];
  const u = 1 / input.viewScale;
  const handles = markHandles(selected);
  const ink = handles.map(({ point }) =>
    inflateRect({ x: point.x, y: point.y, width: 0, height: 0 }, 4.5 * u + 2),
  );
  if (handles.length === 0 || selected.kind === "highlight") {
    const bounds = normalRect(selectedBounds(selected, doc, measure));
    ink.push(...ringRects(bounds, 4.5 * u + 2, -(3.5 * u - 2)));
  }
  return ink;
}

// Marquee, selection frame and handles, all sized in view pixels.
export function drawDecorations(surface: DrawingSurface, input: RenderInput, ui: RenderUi): void {
  const { doc } = input;
  const u = 1 / input.viewScale;
  surface.save();
  surface.lineWidth = u;
  const marquee = ui.selection;
  if (marquee !== null && marquee.width > 0 && marquee.height > 0) {
    const crop = doc.crop;
    surface.beginPath();
    surface.rect(crop.x, crop.y, crop.width, crop.height);
    surface.rect(marquee.x, marquee.y, marquee.width, marquee.height);
    surface.fillStyle = "rgba(0, 0, 0, 0.35)";
    surface.fill("evenodd");
    surface.strokeStyle = "#ffffff";
    surface.setLineDash([5 * u, 4 * u]);
    surface.strokeRect(marquee.x, marquee.y, marquee.width, marquee.height);
    surface.setLineDash([]);
  }
  const selected =
    ui.selectedId === null ? undefined : doc.marks.find((m) => m.id === ui.selectedId);
  if (selected !== undefined) {
    const measure = surfaceMeasure(surface);
    const bounds = selectedBounds(selected, doc, measure);
    const handles = markHandles(selected);
    surface.strokeStyle = selectionColor;
    if (handles.length === 0 || selected.kind === "highlight") {
      surface.setLineDash([4 * u, 3 * u]);
      surface.strokeRect(
        bounds.x - 4 * u,
        bounds.y - 4 * u,
        bounds.width + 8 * u,
        bounds.height + 8 * u,
      );
      surface.setLineDash([]);
    }
    surface.fillStyle = "#ffffff";
    for (const { point } of handles) {
      surface.fillRect(point.x - 4 * u, point.y - 4 * u, 8 * u, 8 * u);
      surface.strokeRect(point.x - 4 * u, point.y - 4 * u, 8 * u, 8 * u);
    }
  }
  surface.restore();
}
