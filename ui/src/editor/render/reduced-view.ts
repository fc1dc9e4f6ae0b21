// A huge image is shown at a reduced size: its canvas holds one pixel per screen pixel, not one
// per image pixel (a 16384 x 8192 image at fit zoom would otherwise be a second half gigabyte
// beside its bitmap). The document is drawn as it stands, all its geometry divided by a whole
// power of two, from a copy of the image reduced by the same factor. Export and the colour
// sampler keep to the full image.
import { kindOf } from "../kinds/registry";
import type { EditorDocument, Mark, Point, Rect } from "../model/types";
import type { RenderUi } from "./renderer";
import type { DrawingSurface, SurfaceHost, SurfaceImage } from "./surface";

// Below this many pixels a crop is drawn whole: a 4K screen four times over, so the screens
// the editor mostly shows keep their one canvas pixel per image pixel.
export const reduceAbove = 4 * 3840 * 2160;

// The power of two the image is reduced by at this zoom (1 is none), never so far that the
// canvas has fewer pixels than the screen shows of it.
export function reductionFor(crop: Rect, viewScale: number, devicePixelRatio: number): number {
  const screenPerImage = viewScale * devicePixelRatio;
  if (crop.width * crop.height <= reduceAbove || !(screenPerImage > 0)) return 1;
  let k = 1;
  while (2 * k * screenPerImage <= 1) k *= 2;
  return k;
}

export interface Reducer {
  readonly factor: number;
  document(doc: EditorDocument): EditorDocument;
  ui(ui: RenderUi): RenderUi;
}

// Each mark is divided once and kept while it stands, so unchanged marks stay the same objects
// from frame to frame, as the layer cache's keys need.
export function createReducer(factor: number): Reducer {
  const marks = new WeakMap<Mark, Mark>();
  const f = 1 / factor;
  const point = (p: Point): Point => ({ x: p.x * f, y: p.y * f });
  const rect = (r: Rect): Rect => ({
    x: r.x * f,
    y: r.y * f,
    width: r.width * f,
    height: r.height * f,
  });
  const mark = (m: Mark): Mark => {
    let reduced = marks.get(m);
    if (reduced === undefined) {
      reduced = reduceMark(m, point, rect);
      marks.set(m, reduced);
    }
    return reduced;
  };
  return {
    factor,
    document: (doc) => ({
      width: doc.width * f,
      height: doc.height * f,
      scale: doc.scale * f,
      crop: rect(doc.crop),
      marks: doc.marks.map(mark),
    }),
    ui: (ui) => ({ ...ui, selection: ui.selection === null ? null : rect(ui.selection) }),
  };
}

function reduceMark(m: Mark, point: (p: Point) => Point, rect: (r: Rect) => Rect): Mark {
  return kindOf(m).mapGeometry(m, point, rect);
}

// The image reduced by `factor`, smoothed as the screen would smooth the whole image; null
// when no surface can be had.
export function reducedImage(
  image: SurfaceImage,
  width: number,
  height: number,
  factor: number,
  host: SurfaceHost,
): DrawingSurface | null {
  const w = Math.max(1, Math.ceil(width / factor));
  const h = Math.max(1, Math.ceil(height / factor));
  const surface = host.createSurface(w, h);
  if (surface === null) return null;
  surface.imageSmoothingEnabled = true;
  surface.imageSmoothingQuality = "high";
  surface.drawImage(image, 0, 0, width, height, 0, 0, width / factor, height / factor);
  return surface;
}
