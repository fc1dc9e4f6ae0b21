import { describe, expect, it } from "vitest";
import type { FreehandMark, Mark, Point, RectMark } from "../model/types";
import { drawFreehand, drawShape } from "./marks";
import { renderMark } from "./renderer";
import { createStrokeLayer } from "./shadow";
import type { DrawingSurface } from "./surface";
import { nodeHost, patternImage, pixels } from "./test-host";

// The pieces a big mark is drawn in against one plain shadowed drawing of it: the largest
// difference of any channel, on a light fixture where the shadow shows most.
function largestDifference(a: DrawingSurface, b: DrawingSurface): number {
  const x = pixels(a);
  const y = pixels(b);
  let most = 0;
  for (let i = 0; i < x.length; i += 1) most = Math.max(most, Math.abs((x[i] ?? 0) - (y[i] ?? 0)));
  return most;
}

const width = 900;
const height = 600;
const image = patternImage(width, height);
function surface(crop: Point): DrawingSurface {
  const made = nodeHost.createSurface(width, height);
  if (made === null) throw new Error("no surface");
  made.fillStyle = "#f4f4f4";
  made.fillRect(0, 0, width, height);
  made.globalCompositeOperation = "multiply";
  made.drawImage(image, 0, 0);
  made.globalCompositeOperation = "source-over";
  made.translate(-crop.x, -crop.y);
  return made;
}

function wave(n: number, phase: number): Point[] {
  const points: Point[] = [];
  for (let i = 0; i < n; i += 1) {
    const t = i / n;
    points.push({ x: 40.3 + 800 * t, y: 300.7 + 220 * Math.sin(t * Math.PI * 8 + phase) });
  }
  return points;
}

const rect = (over: Partial<RectMark>): RectMark => ({
  id: "r",
  kind: "rect",
  rect: { x: 30.4, y: 20.6, width: 820.3, height: 540.45 },
  color: "#e5383b",
  size: 4,
  fill: "outline",
  ...over,
});

// Full-frame pixel comparisons take seconds each on a loaded machine.
const slow = 30_000;

describe("mark shadows drawn in pieces", () => {
  const cases: [string, Mark, number, Point][] = [
    ["outline rect", rect({}), 1, { x: 0, y: 0 }],
    ["filled rect", rect({ fill: "filled", color: "#3a86ff" }), 1, { x: 0, y: 0 }],
    ["thick rect at scale 2", rect({ size: 10 }), 2, { x: 0, y: 0 }],
    [
      "wide flat rect",
      rect({ rect: { x: 10.5, y: 200.25, width: 860, height: 9 } }),
      1,
      { x: 0, y: 0 },
    ],
    ["rect in a fractional crop", rect({}), 1, { x: 3.5, y: 7.25 }],
    [
      "stroke of 3,000 points",
      { id: "f", kind: "freehand", points: wave(3000, 0), color: "#111111", size: 4 },
      1,
      { x: 0, y: 0 },
    ],
    [
      "stroke at scale 2 in a crop",
      { id: "f", kind: "freehand", points: wave(400, 1), color: "#2a9d8f", size: 6 },
      2,
      { x: 12, y: 5 },
    ],
  ];
  it.each(cases)(
    "%s stays within 3 of 255 of a plain shadowed drawing",
    (_, mark, s, crop) => {
      const plain = surface(crop);
      if (mark.kind === "rect") drawShape(plain, mark, s);
      else if (mark.kind === "freehand") drawFreehand(plain, mark, s);
      const pieces = surface(crop);
      renderMark(pieces, mark, s, { origin: crop, host: nodeHost });
      expect(largestDifference(plain, pieces)).toBeLessThanOrEqual(3);
    },
    slow,
  );

  it(
    "keeps a growing stroke equal to a plain drawing of it at every step",
    () => {
      const points = wave(600, 2);
      const layer = createStrokeLayer(nodeHost);
      const crop = { x: 6, y: 3 };
      let most = 0;
      for (const n of [1, 2, 40, 41, 200, 333, 600]) {
        const mark: FreehandMark = {
          id: "f",
          kind: "freehand",
          points: points.slice(0, n),
          color: "#e5383b",
          size: 4,
        };
        const kept = surface(crop);
        layer.draw(kept, mark, 1, crop);
        const plain = surface(crop);
        drawFreehand(plain, mark, 1);
        most = Math.max(most, largestDifference(plain, kept));
      }
      expect(most).toBeLessThanOrEqual(3);
    },
    slow,
  );
});
