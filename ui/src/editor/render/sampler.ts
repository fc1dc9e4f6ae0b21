// The colour of the raw captured image under the pointer, from one copy of its pixels: a 4K
// read-back costs a quarter second, so the copy is made once per shot, after the first frame.
import type { RgbColor } from "../model/colors";
import { browserHost } from "./host";
import type { SurfaceHost, SurfaceImage } from "./surface";

export interface PixelSampler {
  at(x: number, y: number): RgbColor | null;
  // Gives the copy back at once (a large image's is hundreds of megabytes); reads give none.
  release(): void;
}

export function samplerFromPixels(
  pixels: Uint8ClampedArray | null,
  width: number,
  height: number,
): PixelSampler {
  let data = pixels;
  return {
    at(x, y) {
      if (data === null || !(x >= 0 && y >= 0 && x < width && y < height)) return null;
      const i = (Math.floor(y) * width + Math.floor(x)) * 4;
      return { r: data[i] ?? 0, g: data[i + 1] ?? 0, b: data[i + 2] ?? 0 };
    },
    release() {
      if (data !== null) release(data);
      data = null;
    },
  };
}

// Detaching frees the memory now where the engine can; elsewhere collection does.
function release(pixels: Uint8ClampedArray): void {
  (pixels.buffer as { transfer?: (length: number) => ArrayBuffer }).transfer?.(0);
}

// The image is read in bands of about this many bytes, so the surface read from is small
// beside the copy instead of a second whole image.
const bandBytes = 8 << 20;

// Without a 2D surface the sampler holds nothing and every read gives none.
export function createPixelSampler(
  image: SurfaceImage,
  width: number,
  height: number,
  host: SurfaceHost = browserHost,
): PixelSampler {
  const rows = Math.max(1, Math.min(height, Math.floor(bandBytes / (4 * Math.max(1, width)))));
  const surface =
    width > 0 && height > 0 ? host.createSurface(width, rows, { readOften: true }) : null;
  if (surface === null) return samplerFromPixels(null, width, height);
  const data = new Uint8ClampedArray(width * height * 4);
  for (let top = 0; top < height; top += rows) {
    const band = Math.min(rows, height - top);
    surface.clearRect(0, 0, width, rows);
    surface.drawImage(image, 0, -top);
    const read = surface.getImageData(0, 0, width, band).data;
    data.set(read, top * width * 4);
    release(read);
  }
  // Only the copy is read from here on: the surface's own pixels go at once.
  surface.canvas.width = 0;
  return samplerFromPixels(data, width, height);
}
