// Marks drawn as one plain shadowed canvas drawing each: the look the renderer's pieces keep to,
// for the pixel tests and the shadow benchmark to compare with.
import type { FreehandMark, Mark } from "../src/editor/model/types";
import {
  drawArrow,
  drawCounter,
  drawLine,
  drawShape,
  drawText,
  freehandPieces,
  strokeFreehand,
} from "../src/editor/render/marks";
import type { DrawingSurface } from "../src/editor/render/surface";

export function drawFreehand(surface: DrawingSurface, mark: FreehandMark, s: number): void {
  strokeFreehand(surface, mark, s, freehandPieces(mark.points), null, "both");
}

// A mark as one plain shadowed canvas drawing: the look the renderer's pieces keep to.
export function drawMarkPlainly(surface: DrawingSurface, mark: Mark, s: number): void {
  switch (mark.kind) {
    case "arrow":
      return drawArrow(surface, mark, s);
    case "line":
      return drawLine(surface, mark, s);
    case "rect":
    case "oval":
      return drawShape(surface, mark, s);
    case "freehand":
      return drawFreehand(surface, mark, s);
    case "counter":
      return drawCounter(surface, mark, s);
    case "text":
      return drawText(surface, mark, s);
    default:
      return;
  }
}
