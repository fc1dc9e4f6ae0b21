import { integerRect, intersectRect } from "../geometry/rect";
import type { EditorDocument, Rect } from "../model/types";
import { browserHost } from "./host";
import { renderDocument } from "./renderer";
import type { DrawingSurface, SurfaceHost, SurfaceImage } from "./surface";

export const surfaceUnavailable = "Zeichenfläche nicht verfügbar";

// At least 1 x 1; sizes are rounded to the nearest integer, halves up.
export function createSurface(
  width: number,
  height: number,
  host: SurfaceHost = browserHost,
): DrawingSurface {
  const surface = host.createSurface(
    Math.max(1, Math.round(width)),
    Math.max(1, Math.round(height)),
  );
  if (surface === null) throw new Error(surfaceUnavailable);
  return surface;
}

export function encodePng(
  surface: DrawingSurface,
  host: SurfaceHost = browserHost,
): Promise<Uint8Array> {
  return host.encodePng(surface);
}

// The annotated crop at full image resolution, without marquee, selection or handles, and with
// a text under editing drawn with the text it holds. Drawing happens before the first await, so
// later edits never reach this export.
export async function exportDocumentPng(
  image: SurfaceImage,
  doc: EditorDocument,
  host: SurfaceHost = browserHost,
): Promise<Uint8Array> {
  const surface = createSurface(doc.crop.width, doc.crop.height, host);
  renderDocument(surface, { doc, image, viewScale: 1 }, host);
  return encodePng(surface, host);
}

// A one-to-one copy of a whole-pixel region of the unannotated image.
export async function regionPng(
  image: SurfaceImage,
  region: Rect,
  host: SurfaceHost = browserHost,
): Promise<Uint8Array> {
  const surface = createSurface(region.width, region.height, host);
  surface.imageSmoothingEnabled = false;
  surface.drawImage(
    image,
    region.x,
    region.y,
    region.width,
    region.height,
    0,
    0,
    region.width,
    region.height,
  );
  return encodePng(surface, host);
}

// What text recognition reads: the marquee within the crop, else the crop, widened to whole
// pixels; null when that is under 1 pixel wide or high (recognition then does not start).
export function recognitionRegion(marquee: Rect | null, crop: Rect): Rect | null {
  const area = marquee === null ? crop : intersectRect(marquee, crop);
  // An empty overlap on fractional edges must not round out to a pixel outside the crop.
  if (area.width <= 0 || area.height <= 0) return null;
  const region = integerRect(area);
  return region.width < 1 || region.height < 1 ? null : region;
}
