// The colour of the raw captured image under the pointer. Pixels are read back in small square
// tiles, drawn from the image onto one small surface when the pointer first enters them: a
// whole copy would be 4 bytes per pixel more (half a gigabyte for a 16384 x 8192 image), and
// a 256-pixel tile reads back in about a millisecond. A few tiles are kept, the least recently
// read dropped first, so moving within them reads nothing.
import type { RgbColor } from "../model/colors";
import { browserHost } from "./host";
import type { DrawingSurface, SurfaceHost, SurfaceImage } from "./surface";

export interface PixelSampler {
  at(x: number, y: number): RgbColor | null;
  // Gives the tiles and the surface back at once; reads give none.
  release(): void;
}

export const sampleTileSize = 256;
// Four tiles around a corner where the pointer crosses back and forth, and a few more.
export const keptSampleTiles = 8;

interface Tile {
  readonly left: number;
  readonly top: number;
  readonly width: number;
  readonly height: number;
  readonly data: Uint8ClampedArray;
}

// Without a 2D surface the sampler holds nothing and every read gives none.
export function createPixelSampler(
  image: SurfaceImage,
  width: number,
  height: number,
  host: SurfaceHost = browserHost,
): PixelSampler {
  const size = sampleTileSize;
  let surface: DrawingSurface | null =
    width > 0 && height > 0
      ? host.createSurface(Math.min(size, width), Math.min(size, height), { readOften: true })
      : null;
  const columns = Math.ceil(width / size);
  // Least recently read first; the newest is also kept apart so that a read within it needs
  // no lookup.
  const tiles = new Map<number, Tile>();
  let newest: Tile | null = null;

  const read = (target: DrawingSurface, column: number, row: number): Tile => {
    const left = column * size;
    const top = row * size;
    const w = Math.min(size, width - left);
    const h = Math.min(size, height - top);
    target.save();
    target.setTransform(1, 0, 0, 1, 0, 0);
    target.imageSmoothingEnabled = false;
    target.clearRect(0, 0, target.canvas.width, target.canvas.height);
    target.drawImage(image, left, top, w, h, 0, 0, w, h);
    target.restore();
    const data = target.getImageData(0, 0, w, h).data;
    return { left, top, width: w, height: h, data };
  };

  const tileAt = (target: DrawingSurface, x: number, y: number): Tile => {
    const column = Math.floor(x / size);
    const row = Math.floor(y / size);
    const key = row * columns + column;
    let tile = tiles.get(key);
    if (tile === undefined) {
      tile = read(target, column, row);
      if (tiles.size >= keptSampleTiles) {
        const oldest = tiles.keys().next();
        if (oldest.done !== true) tiles.delete(oldest.value);
      }
    } else {
      tiles.delete(key);
    }
    tiles.set(key, tile);
    return tile;
  };

  return {
    at(x, y) {
      if (surface === null || !(x >= 0 && y >= 0 && x < width && y < height)) return null;
      const px = Math.floor(x);
      const py = Math.floor(y);
      let tile = newest;
      if (
        tile === null ||
        px < tile.left ||
        py < tile.top ||
        px >= tile.left + tile.width ||
        py >= tile.top + tile.height
      ) {
        tile = tileAt(surface, px, py);
        newest = tile;
      }
      const i = ((py - tile.top) * tile.width + (px - tile.left)) * 4;
      const data = tile.data;
      return { r: data[i] ?? 0, g: data[i + 1] ?? 0, b: data[i + 2] ?? 0 };
    },
    release() {
      if (surface !== null) surface.canvas.width = 0;
      surface = null;
      tiles.clear();
      newest = null;
    },
  };
}
