import { createCanvas } from "@napi-rs/canvas";
import { describe, expect, it } from "vitest";
import { createPixelSampler, keptSampleTiles, sampleTileSize } from "./sampler";
import type { SurfaceHost } from "./surface";
import { nodeHost } from "../../../tests/node-host";

// Every pixel's colour tells where it is: a read from the wrong tile or the wrong place in it
// shows.
const colourAt = (x: number, y: number) => ({
  r: x & 255,
  g: y & 255,
  b: ((x >> 8) << 4) | (y >> 8),
});

function coordinateImage(width: number, height: number) {
  const canvas = createCanvas(width, height);
  const context = canvas.getContext("2d");
  const image = context.createImageData(width, height);
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const { r, g, b } = colourAt(x, y);
      image.data.set([r, g, b, 255], (y * width + x) * 4);
    }
  }
  context.putImageData(image, 0, 0);
  return canvas;
}

// The node host, counting the pixels read back.
function countingHost() {
  const counts = { reads: 0, surfaces: [] as number[][] };
  const host: SurfaceHost = {
    ...nodeHost,
    createSurface(width, height) {
      counts.surfaces.push([width, height]);
      const surface = nodeHost.createSurface(width, height);
      if (surface === null) return null;
      const getImageData = surface.getImageData.bind(surface);
      surface.getImageData = (x, y, w, h) => {
        counts.reads += 1;
        return getImageData(x, y, w, h);
      };
      return surface;
    },
  };
  return { host, counts };
}

describe("createPixelSampler in tiles", () => {
  const last = 2 * sampleTileSize;
  it.each([
    // width, height: odd sizes whose last tiles are partial; one smaller than a tile.
    [600, 520],
    [3, 2],
    [sampleTileSize + 1, 1],
  ])("reads each pixel of a %i x %i image where it lies", (width, height) => {
    const sampler = createPixelSampler(coordinateImage(width, height), width, height, nodeHost);
    const points = [
      [0, 0],
      [sampleTileSize - 1, sampleTileSize - 1],
      [sampleTileSize, sampleTileSize - 1],
      [sampleTileSize - 1, sampleTileSize],
      [sampleTileSize, sampleTileSize],
      [last - 1, 0],
      [last, 0],
      [0, last + 7],
      [width - 1, height - 1],
      [width - 1, 0],
      [0, height - 1],
    ].filter(([x, y]) => (x as number) < width && (y as number) < height) as [number, number][];
    // Fractions floor to the pixel they lie in; the second pass reads from the kept tiles.
    for (const pass of [0, 1]) {
      expect(points.map(([x, y]) => sampler.at(x + 0.75 * pass, y + 0.5 * pass))).toEqual(
        points.map(([x, y]) => colourAt(x, y)),
      );
    }
    const outside = [
      [-0.5, 0],
      [0, -0.01],
      [width, 0],
      [0, height],
      [width + 300, height + 300],
      [Number.NaN, 0],
    ];
    expect(outside.map(([x, y]) => sampler.at(x as number, y as number))).toEqual(
      outside.map(() => null),
    );
    sampler.release();
    expect([sampler.at(0, 0), sampler.at(width - 1, height - 1)]).toEqual([null, null]);
  });

  it("reads a tile once while it is kept, and again once it was dropped", () => {
    const size = 10 * sampleTileSize;
    const { host, counts } = countingHost();
    const sampler = createPixelSampler(coordinateImage(size, 300), size, 300, host);
    const tile = (n: number, dx = 0) => [n * sampleTileSize + dx, 5] as const;
    const reads = (steps: (readonly [number, number])[]) =>
      steps.map(([x, y]) => {
        expect(sampler.at(x, y)).toEqual(colourAt(Math.floor(x), Math.floor(y)));
        return counts.reads;
      });
    // Within the first tile, across its edge, back into it.
    expect(reads([tile(0), tile(0, 255), tile(0, 100.5), tile(1), tile(0, 3), tile(1, 2)])).toEqual(
      [1, 1, 1, 2, 2, 2],
    );
    // Fill the kept tiles: the first, read last of the two, stays and the second goes, then the
    // third, the oldest after the first is read again.
    const more = Array.from({ length: keptSampleTiles - 1 }, (_, i) => tile(i + 2));
    const full = 2 + keptSampleTiles - 1;
    expect(reads([tile(0), ...more]).at(-1)).toBe(full);
    expect(reads([tile(0), tile(1), tile(2)])).toEqual([full, full + 1, full + 2]);
    // One small surface, whatever the image's size.
    expect(counts.surfaces).toEqual([[sampleTileSize, sampleTileSize]]);
  });
});
