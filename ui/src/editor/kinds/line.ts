// A straight line between its two ends, continuous or dashed.
import { inflateRect, rectFromPoints } from "../geometry/rect";
import type { LineMark } from "../model/types";
import { drawLine } from "../render/marks";
import { shadowReach } from "../render/shadow";
import type { MarkKind } from "./kind";
import { segment, styled } from "./shared";

// How far the ink, with its round caps and shadow, lies from the segment.
const reach = (mark: LineMark, s: number): number => mark.size * s + shadowReach(s);

const style = { color: "color", size: "size", dashed: "dashed" } as const;

export const line: MarkKind<LineMark> = {
  tool: { key: "l", label: "Linie" },
  drawClass: "mark",
  style,
  create: (at, toolStyle, id) =>
    styled<LineMark>({ id, kind: "line", from: at, to: at }, style, toolStyle),
  ...segment,
  draw: (surface, mark, s, _context, shadow) => drawLine(surface, mark, s, shadow),
  ink: (mark, s) => [inflateRect(rectFromPoints(mark.from, mark.to), reach(mark, s))],
  inkPieces: (mark, s, step) => segment.inkPieces(mark, reach(mark, s), step),
};
