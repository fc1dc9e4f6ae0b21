import { intersectRect } from "../geometry/rect";
import type { ConcealMark, EditorDocument, HighlightMark, SpotlightMark } from "../model/types";
import {
  concealScratch,
  type DrawingSurface,
  type SurfaceHost,
  type SurfaceImage,
} from "./surface";

// Always computed from the unannotated image, so overlapping conceals never compound: a later
// one replaces an earlier one in their overlap. The blur is a reduction drawn back with
// high-quality smoothing, which needs no canvas filter (WebKitGTK has none).
export function drawConceal(
  surface: DrawingSurface,
  mark: ConcealMark,
  image: SurfaceImage,
  doc: EditorDocument,
  host: SurfaceHost,
): void {
  const r = mark.rect;
  if (r.width < 1 || r.height < 1) return;
  const s = doc.scale;
  const block = mark.mode === "pixelate" ? 8 * s : 6 * s;
  const columns = Math.max(1, Math.round(r.width / block));
  const rows = Math.max(1, Math.round(r.height / block));
  const scratch = concealScratch(host);
  if (scratch === null) return;
  // Setting the size also clears the scratch and resets its state.
  scratch.canvas.width = columns;
  scratch.canvas.height = rows;
  const inside = intersectRect(r, { x: 0, y: 0, width: doc.width, height: doc.height });
  if (inside.width > 0 && inside.height > 0) {
    scratch.imageSmoothingEnabled = true;
    scratch.imageSmoothingQuality = "low";
    scratch.drawImage(
      image,
      inside.x,
      inside.y,
      inside.width,
      inside.height,
      ((inside.x - r.x) / r.width) * columns,
      ((inside.y - r.y) / r.height) * rows,
      (inside.width / r.width) * columns,
      (inside.height / r.height) * rows,
    );
  }
  surface.save();
  surface.beginPath();
  surface.rect(r.x, r.y, r.width, r.height);
  surface.clip();
  surface.imageSmoothingEnabled = mark.mode === "blur";
  if (mark.mode === "blur") surface.imageSmoothingQuality = "high";
  surface.drawImage(scratch.canvas, 0, 0, columns, rows, r.x, r.y, r.width, r.height);
  surface.restore();
}

export function drawHighlight(surface: DrawingSurface, mark: HighlightMark): void {
  surface.save();
  surface.globalCompositeOperation = "multiply";
  surface.fillStyle = mark.color;
  surface.fillRect(mark.rect.x, mark.rect.y, mark.rect.width, mark.rect.height);
  surface.restore();
}

// One even-odd path of the whole image and every hole: overlaps of two holes are dimmed again.
export function drawSpotlights(surface: DrawingSurface, doc: EditorDocument): void {
  const spots = doc.marks.filter((m): m is SpotlightMark => m.kind === "spotlight");
  if (spots.length === 0) return;
  const s = doc.scale;
  surface.save();
  surface.beginPath();
  surface.rect(0, 0, doc.width, doc.height);
  for (const { rect: r } of spots) {
    surface.roundRect(r.x, r.y, r.width, r.height, Math.min(4 * s, r.width / 2, r.height / 2));
  }
  surface.fillStyle = "rgba(0, 0, 0, 0.55)";
  surface.fill("evenodd");
  surface.restore();
}
