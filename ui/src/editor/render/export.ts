import { integerRect, intersectRect } from "../geometry/rect";
import type { EditorDocument, Rect } from "../model/types";
import type { Box } from "./box";
import { browserHost } from "./host";
import type { ExportPixels } from "./layers";
import { keepingMeasure } from "./marks";
import { patchBoxes } from "./patches";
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
// a text under editing drawn with the text it holds.
function renderExport(image: SurfaceImage, doc: EditorDocument, host: SurfaceHost): DrawingSurface {
  const surface = createSurface(doc.crop.width, doc.crop.height, host);
  renderDocument(surface, { doc, image, viewScale: 1 }, host);
  return surface;
}

// Drawing happens before the first await, so later edits never reach this export.
export async function exportDocumentPng(
  image: SurfaceImage,
  doc: EditorDocument,
  host: SurfaceHost = browserHost,
): Promise<Uint8Array> {
  return encodePng(renderExport(image, doc, host), host);
}

// A top-down BMP of the surface's pixels, as the canvas holds them (straight alpha): the page's
// PNG encoder is slow and software-only, while the back end decodes this near a copy and
// encodes it with its own fast encoder. Where every pixel is opaque (a screenshot and its
// marks), 24-bit rows carry the same pixels in a quarter fewer bytes, and the bytes' way to the
// back end costs about as much as their number. Otherwise 32 bits: a V4 header's bit fields
// name the RGBA byte order, so the rows go in as getImageData gives them.
const bmpFileHeader = 14;
const bmpInfoHeader = 108;
const bmpPixelsAt = bmpFileHeader + bmpInfoHeader;
const bmpCoreInfoHeader = 40;
const bmpOpaquePixelsAt = bmpFileHeader + bmpCoreInfoHeader;

export function encodeBmp(surface: DrawingSurface): Uint8Array<ArrayBuffer> {
  const { width, height } = surface.canvas;
  return bmpOfPixels(surface.getImageData(0, 0, width, height).data, width, height);
}

// The same BMP of straight RGBA pixels, width × height of them row by row.
export function bmpOfPixels(
  rgba: Uint8ClampedArray,
  width: number,
  height: number,
): Uint8Array<ArrayBuffer> {
  return opaqueBmp(rgba, width, height) ?? alphaBmp(rgba, width, height);
}

function bmpHeader(view: DataView, size: number, at: number, info: number, w: number, h: number) {
  view.setUint16(0, 0x4d42, true); // "BM"
  view.setUint32(2, size, true);
  view.setUint32(10, at, true);
  view.setUint32(14, info, true);
  view.setInt32(18, w, true);
  view.setInt32(22, -h, true); // negative: the first row is the top one
  view.setUint16(26, 1, true); // planes
  view.setUint32(34, size - at, true);
}

// BGR rows padded to 4 bytes; null at the first pixel that is not opaque.
function opaqueBmp(
  rgba: Uint8ClampedArray,
  width: number,
  height: number,
): Uint8Array<ArrayBuffer> | null {
  const stride = Math.ceil((width * 3) / 4) * 4;
  const bytes = new Uint8Array(bmpOpaquePixelsAt + stride * height);
  for (let y = 0; y < height; y += 1) {
    let from = y * width * 4;
    let to = bmpOpaquePixelsAt + y * stride;
    const end = from + width * 4;
    for (; from < end; from += 4, to += 3) {
      if (rgba[from + 3] !== 255) return null;
      bytes[to] = rgba[from + 2] as number;
      bytes[to + 1] = rgba[from + 1] as number;
      bytes[to + 2] = rgba[from] as number;
    }
  }
  const view = new DataView(bytes.buffer);
  bmpHeader(view, bytes.length, bmpOpaquePixelsAt, bmpCoreInfoHeader, width, height);
  view.setUint16(28, 24, true); // bits per pixel, no compression
  return bytes;
}

function alphaBmp(rgba: Uint8ClampedArray, width: number, height: number): Uint8Array<ArrayBuffer> {
  const bytes = new Uint8Array(bmpPixelsAt + rgba.length);
  const view = new DataView(bytes.buffer);
  bmpHeader(view, bytes.length, bmpPixelsAt, bmpInfoHeader, width, height);
  view.setUint16(28, 32, true); // bits per pixel
  view.setUint32(30, 3, true); // bit fields
  view.setUint32(54, 0x000000ff, true); // red is the first byte of a little-endian pixel
  view.setUint32(58, 0x0000ff00, true);
  view.setUint32(62, 0x00ff0000, true);
  view.setUint32(66, 0xff000000, true);
  view.setUint32(70, 0x73524742, true); // "sRGB"
  bytes.set(rgba, bmpPixelsAt);
  return bytes;
}

// The export drawn afresh on a surface of its own, to be read box by box.
export function renderedPixels(
  image: SurfaceImage,
  doc: EditorDocument,
  host: SurfaceHost = browserHost,
): ExportPixels {
  const surface = renderExport(image, doc, host);
  return {
    width: surface.canvas.width,
    height: surface.canvas.height,
    measure: keepingMeasure(surface),
    read: (b) => surface.getImageData(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0).data,
  };
}

// What an export sends: the whole crop as a BMP, or only the boxes where the marks changed the
// image (see patches.ts) for the back end to write over its own copy of the shot.
export type ExportBody =
  | { readonly kind: "image"; readonly body: Uint8Array<ArrayBuffer> }
  | {
      readonly kind: "patches";
      readonly body: Uint8Array<ArrayBuffer>;
      readonly boxes: readonly Box[];
      readonly alpha: boolean;
    };

// Reads what the export sends from its pixels, all of it before returning. `patchable`: the
// back end holds the image this document was drawn on.
export function exportBody(
  pixels: ExportPixels,
  doc: EditorDocument,
  patchable: boolean,
): ExportBody {
  const boxes = patchable ? patchBoxes(doc, pixels.measure) : null;
  if (boxes === null) {
    const { width, height } = pixels;
    const whole = pixels.read({ x0: 0, y0: 0, x1: width, y1: height });
    return { kind: "image", body: bmpOfPixels(whole, width, height) };
  }
  return { kind: "patches", boxes, ...packPatches(boxes.map((box) => pixels.read(box))) };
}

// The boxes' pixels one after another: 3 bytes a pixel (R, G, B) when every one is opaque, as a
// screenshot's are, else the straight RGBA as read.
export function packPatches(parts: readonly Uint8ClampedArray[]): {
  body: Uint8Array<ArrayBuffer>;
  alpha: boolean;
} {
  const opaque = parts.every((part) => {
    for (let i = 3; i < part.length; i += 4) if (part[i] !== 255) return false;
    return true;
  });
  const total = parts.reduce((sum, part) => sum + part.length, 0);
  const body = new Uint8Array(opaque ? (total / 4) * 3 : total);
  let to = 0;
  for (const part of parts) {
    if (!opaque) {
      body.set(part, to);
      to += part.length;
      continue;
    }
    for (let from = 0; from < part.length; from += 4, to += 3) {
      body[to] = part[from] as number;
      body[to + 1] = part[from + 1] as number;
      body[to + 2] = part[from + 2] as number;
    }
  }
  return { body, alpha: !opaque };
}

// The annotated crop as exportDocumentPng draws it, as a BMP for the back end to encode.
export function exportDocumentBmp(
  image: SurfaceImage,
  doc: EditorDocument,
  host: SurfaceHost = browserHost,
): Uint8Array<ArrayBuffer> {
  return encodeBmp(renderExport(image, doc, host));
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
