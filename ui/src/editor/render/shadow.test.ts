import { describe, expect, it } from "vitest";
import type { ArrowMark, FreehandMark, Mark, Point, RectMark } from "../model/types";
import { renderMark } from "./renderer";
import { createShadowCache, createStrokeLayer } from "./shadow";
import type { DrawingSurface } from "./surface";
import { nodeHost, patternImage, pixels } from "../../../tests/node-host";
import { drawFreehand, drawMarkPlainly } from "../../../tests/plain-marks";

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

const origin0 = { x: 0, y: 0 };
const arrow = (over: Partial<ArrowMark>): ArrowMark => ({
  id: "a",
  kind: "arrow",
  from: { x: 60.4, y: 520.7 },
  to: { x: 820.2, y: 60.3 },
  color: "#f77f00",
  size: 4,
  arrowStyle: "solid",
  ...over,
});
// The marks drawn with a kept shadow box: long diagonals, a big oval, the small kinds.
const otherMarks: [string, Mark][] = [
  ["solid arrow", arrow({})],
  ["open arrow", arrow({ arrowStyle: "open", size: 6 })],
  [
    "dashed line",
    {
      id: "l",
      kind: "line",
      from: { x: 40.5, y: 100.2 },
      to: { x: 860.7, y: 470.9 },
      color: "#3a86ff",
      size: 4,
      dashed: true,
    },
  ],
  [
    "outline oval",
    {
      id: "o",
      kind: "oval",
      rect: { x: 50.3, y: 40.8, width: 780.4, height: 500.2 },
      color: "#8338ec",
      size: 4,
      fill: "outline",
    },
  ],
  [
    "filled oval",
    {
      id: "o",
      kind: "oval",
      rect: { x: 300.3, y: 200.8, width: 180.4, height: 120.2 },
      color: "#2a9d8f",
      size: 4,
      fill: "filled",
    },
  ],
  [
    "counter",
    {
      id: "k",
      kind: "counter",
      center: { x: 450.6, y: 300.3 },
      color: "#e5383b",
      size: 4,
      value: 7,
    },
  ],
  [
    "label",
    {
      id: "t",
      kind: "text",
      origin: { x: 200.4, y: 250.6 },
      text: "Beschriftung\nzweite Zeile",
      color: "#111111",
      size: 24,
      textStyle: "label",
    },
  ],
];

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
    ...otherMarks.map(([name, mark]): [string, Mark, number, Point] => [name, mark, 1, origin0]),
    ...otherMarks.map(([name, mark]): [string, Mark, number, Point] => [
      name + " at scale 2 in a fractional crop",
      mark,
      2,
      { x: 4.5, y: 9.75 },
    ]),
    ["small rect", rect({ rect: { x: 100.3, y: 80.6, width: 24, height: 18 } }), 1, origin0],
    ["arrow leaving the surface", arrow({ to: { x: 960, y: -40 } }), 1, origin0],
  ];
  it.each(cases)(
    "%s stays within 3 of 255 of a plain shadowed drawing",
    (_, mark, s, crop) => {
      const plain = surface(crop);
      drawMarkPlainly(plain, mark, s);
      const pieces = surface(crop);
      renderMark(pieces, mark, s, { origin: crop, host: nodeHost });
      expect(largestDifference(plain, pieces)).toBeLessThanOrEqual(3);
    },
    slow,
  );

  // A kept shadow is laid again only while mark, scale and crop are the same; any change draws
  // it anew (a stale one would sit where the mark was).
  it(
    "lays a kept shadow again only for the same mark, scale and crop",
    () => {
      const cache = createShadowCache(nodeHost, true);
      const first = arrow({});
      const draw = (mark: Mark, s: number, crop: Point): DrawingSurface => {
        const kept = surface(crop);
        renderMark(kept, mark, s, { origin: crop, host: nodeHost, shadows: cache });
        return kept;
      };
      const once = draw(first, 1, origin0);
      expect(largestDifference(once, draw(first, 1, origin0))).toBe(0);
      const changes: [Mark, number, Point][] = [
        [arrow({ from: { x: 90.4, y: 500.7 } }), 1, origin0],
        [arrow({ arrowStyle: "open" }), 1, origin0],
        [first, 2, origin0],
        [first, 1, { x: 30, y: 20 }],
        [first, 1, { x: 0.5, y: 0.25 }],
      ];
      for (const [mark, s, crop] of changes) {
        draw(first, 1, origin0);
        const plain = surface(crop);
        drawMarkPlainly(plain, mark, s);
        expect(largestDifference(plain, draw(mark, s, crop))).toBeLessThanOrEqual(3);
      }
      cache.clear();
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
