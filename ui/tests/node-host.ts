// Surfaces for the Node pixel tests of the renderer: a real raster canvas from @napi-rs/canvas.
import { createCanvas } from "@napi-rs/canvas";
import type { DrawingSurface, SurfaceHost } from "../src/editor/render/surface";

export const nodeHost: SurfaceHost = {
  createSurface(width, height) {
    return createCanvas(width, height).getContext("2d");
  },
  async encodePng(surface) {
    const canvas = surface.canvas as unknown as { encode(format: "png"): Promise<Uint8Array> };
    return new Uint8Array(await canvas.encode("png"));
  },
};

export function pixels(
  surface: DrawingSurface,
  x = 0,
  y = 0,
  w = surface.canvas.width,
  h = surface.canvas.height,
): Uint8ClampedArray {
  const ctx = surface as unknown as {
    getImageData(x: number, y: number, w: number, h: number): { data: Uint8ClampedArray };
  };
  return ctx.getImageData(x, y, w, h).data;
}

// A plain loop: the matcher's deep equality takes seconds on a frame's worth of bytes.
export function samePixels(a: Uint8ClampedArray, b: Uint8ClampedArray): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i += 1) if (a[i] !== b[i]) return false;
  return true;
}

export function pixelAt(surface: DrawingSurface, x: number, y: number): number[] {
  return Array.from(pixels(surface, x, y, 1, 1));
}

// A deterministic, busy test picture: gradients with a fine checker so blurs and blocks show.
export function patternImage(width: number, height: number): DrawingSurface {
  const surface = nodeHost.createSurface(width, height);
  if (surface === null) throw new Error("no canvas");
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const checker = (x + y) % 2 === 0 ? 40 : 0;
      surface.fillStyle = `rgb(${((x * 5) % 216) + checker}, ${((y * 7) % 216) + checker}, ${((x + y) * 3) % 216})`;
      surface.fillRect(x, y, 1, 1);
    }
  }
  return surface;
}
