// The colour of the raw captured image under the pointer, from one copy of its pixels: a 4K
// read-back costs a quarter second, so the copy is made once per shot, after the first frame.
import type { RgbColor } from "../model/colors";
import { browserHost } from "./host";
import type { SurfaceHost, SurfaceImage } from "./surface";

export interface PixelSampler {
  at(x: number, y: number): RgbColor | null;
}

export function samplerFromPixels(
  data: Uint8ClampedArray | null,
  width: number,
  height: number,
): PixelSampler {
  return {
    at(x, y) {
      if (data === null || !(x >= 0 && y >= 0 && x < width && y < height)) return null;
      const i = (Math.floor(y) * width + Math.floor(x)) * 4;
      return { r: data[i] ?? 0, g: data[i + 1] ?? 0, b: data[i + 2] ?? 0 };
    },
  };
}

// Without a 2D surface the sampler holds nothing and every read gives none.
export function createPixelSampler(
  image: SurfaceImage,
  width: number,
  height: number,
  host: SurfaceHost = browserHost,
): PixelSampler {
  const surface =
    width > 0 && height > 0 ? host.createSurface(width, height, { readOften: true }) : null;
  if (surface === null) return samplerFromPixels(null, width, height);
  surface.drawImage(image, 0, 0);
  const data = surface.getImageData(0, 0, width, height).data;
  // Only the copy is read from here on: the surface's own pixels go at once.
  surface.canvas.width = 0;
  return samplerFromPixels(data, width, height);
}
