// Where an export differs from the image it was drawn on: the tiles of the crop that some mark
// inks. An export sends just those tiles' pixels and the back end writes them over its own copy
// of the shot, so a copy of a 4K screenshot with a few arrows carries a few megabytes instead
// of the whole picture. Outside every mark's ink an export's pixels are the image's own: that
// is what the ink boxes promise (see ink.ts), the same promise partial frames rest on.
import type { MeasureLine } from "../geometry/text-box";
import type { EditorDocument, Rect } from "../model/types";
import type { Box } from "./box";
import { markInkPieces } from "./ink";

// Tiles of this many pixels a side: small enough to follow a stroke, large enough that a
// whole image stays a few thousand tiles and a few hundred boxes.
export const patchTile = 64;
// Beyond this share of the crop the image goes whole: the boxes would save little.
export const patchShareLimit = 0.75;

// The boxes, in the crop's pixels (0, 0 being its top-left), that hold every pixel the marks
// can change: rows of inked tiles, runs of equal rows joined. Null when the export is better
// sent whole: a spotlight dims the whole image, the crop is not in whole pixels, or the boxes
// would cover more than patchShareLimit of it.
export function patchBoxes(
  doc: EditorDocument,
  measure: MeasureLine,
  tile: number = patchTile,
): Box[] | null {
  const { crop } = doc;
  if (![crop.x, crop.y, crop.width, crop.height].every(Number.isInteger)) return null;
  if (doc.marks.some((m) => m.kind === "spotlight")) return null;
  const columns = Math.ceil(crop.width / tile);
  const rows = Math.ceil(crop.height / tile);
  const inked = new Uint8Array(columns * rows);
  const mark = (r: Rect) => {
    const x0 = Math.max(0, Math.floor((r.x - crop.x) / tile));
    const y0 = Math.max(0, Math.floor((r.y - crop.y) / tile));
    const x1 = Math.min(columns, Math.ceil((r.x + r.width - crop.x) / tile));
    const y1 = Math.min(rows, Math.ceil((r.y + r.height - crop.y) / tile));
    for (let y = y0; y < y1; y += 1)
      inked.fill(1, y * columns + x0, y * columns + Math.max(x0, x1));
  };
  for (const m of doc.marks) for (const r of markInkPieces(m, doc.scale, measure, tile)) mark(r);

  const boxes: Box[] = [];
  // The box each run of the row above ended in, by its columns, so equal rows grow one box.
  let above = new Map<number, number>();
  for (let y = 0; y < rows; y += 1) {
    const here = new Map<number, number>();
    let x = 0;
    while (x < columns) {
      if (inked[y * columns + x] === 0) {
        x += 1;
        continue;
      }
      const start = x;
      while (x < columns && inked[y * columns + x] === 1) x += 1;
      const key = start * (columns + 1) + x;
      const y1 = Math.min(crop.height, (y + 1) * tile);
      const grown = above.get(key);
      if (grown !== undefined) {
        const box = boxes[grown] as Box;
        boxes[grown] = { ...box, y1 };
        here.set(key, grown);
      } else {
        here.set(key, boxes.length);
        boxes.push({ x0: start * tile, y0: y * tile, x1: Math.min(crop.width, x * tile), y1 });
      }
    }
    above = here;
  }
  const area = boxes.reduce((sum, b) => sum + (b.x1 - b.x0) * (b.y1 - b.y0), 0);
  return area > patchShareLimit * crop.width * crop.height ? null : boxes;
}
