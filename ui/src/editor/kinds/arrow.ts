// An arrow from its tail `from` to the head at `to`.
import { inflateRect, rectFromPoints } from "../geometry/rect";
import type { ArrowMark } from "../model/types";
import { drawArrow } from "../render/marks";
import { shadowReach } from "../render/shadow";
import type { MarkKind } from "./kind";
import { segment, styled } from "./shared";

// How far the ink, with its head, round caps and shadow, lies from the segment.
function reach(mark: ArrowMark, s: number): number {
  const w = mark.size * s;
  const length = Math.hypot(mark.to.x - mark.from.x, mark.to.y - mark.from.y);
  const head = Math.min(0.6 * length, 4 * w + 8 * s);
  return 0.5 * head + w + shadowReach(s);
}

const style = { color: "color", size: "size", arrowStyle: "arrowStyle" } as const;

export const arrow: MarkKind<ArrowMark> = {
  tool: { key: "a", label: "Pfeil" },
  drawClass: "mark",
  style,
  create: (at, toolStyle, id) =>
    styled<ArrowMark>({ id, kind: "arrow", from: at, to: at }, style, toolStyle),
  ...segment,
  draw: (surface, mark, s, _context, shadow) => drawArrow(surface, mark, s, shadow),
  ink: (mark, s) => [inflateRect(rectFromPoints(mark.from, mark.to), reach(mark, s))],
  inkPieces: (mark, s, step) => segment.inkPieces(mark, reach(mark, s), step),
};
