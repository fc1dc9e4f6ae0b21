// A freehand stroke through the points in the order drawn.
import { pointsBounds, polylineHit, translatePoint } from "../geometry/point";
import { inflateRect } from "../geometry/rect";
import { updateMark } from "../model/marks";
import type { FreehandMark } from "../model/types";
import { freehandPieces } from "../render/marks";
import { drawFreehandMark, shadowReach } from "../render/shadow";
import type { MarkKind } from "./kind";
import { noHandles, styled } from "./shared";

// How far the stroke's ink and shadow lie from its pieces.
const reach = (mark: FreehandMark, s: number): number => mark.size * s + shadowReach(s);

const style = { color: "color", size: "size" } as const;

export const freehand: MarkKind<FreehandMark> = {
  tool: { key: "d", label: "Freihand" },
  drawClass: "mark",
  style,
  create: (at, toolStyle, id) =>
    styled<FreehandMark>({ id, kind: "freehand", points: [at] }, style, toolStyle),
  bounds: (mark) => pointsBounds(mark.points),
  hitTest: (mark, p, tolerance, _lookup, scale) =>
    polylineHit(mark.points, p, tolerance + mark.size * scale),
  ...noHandles,
  move: (mark, dx, dy) =>
    updateMark(mark, { points: mark.points.map((p) => translatePoint(p, dx, dy)) }),
  mapGeometry: (mark, point) => ({ ...mark, points: mark.points.map(point) }),
  // Every position a move reports is kept, without thinning.
  drag: (mark, _start, q) => updateMark(mark, { points: [...mark.points, q] }),
  isDegenerate: (mark) => mark.points.length < 2,
  draw(surface, mark, s, context) {
    if (context.strokes) return context.strokes.draw(surface, mark, s, context.origin);
    return drawFreehandMark(surface, mark, s, context.origin, context.host);
  },
  ink(mark, s) {
    if (mark.points.length === 0) return [];
    return [inflateRect(pointsBounds(mark.points), reach(mark, s))];
  },
  // Along the drawn pieces, so a stroke across the image inks a band, not its whole box.
  inkPieces: (mark, s) =>
    freehandPieces(mark.points).map(({ box }) =>
      inflateRect(
        { x: box.x0, y: box.y0, width: box.x1 - box.x0, height: box.y1 - box.y0 },
        reach(mark, s),
      ),
    ),
};
