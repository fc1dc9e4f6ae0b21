// A text whose box's top-left corner is its origin, plain with an outline or on a label.
import { translatePoint } from "../geometry/point";
import { inflateRect, pointInRect } from "../geometry/rect";
import { textLayout } from "../geometry/text-box";
import { updateMark } from "../model/marks";
import type { TextMark } from "../model/types";
import { drawText } from "../render/marks";
import { shadowReach } from "../render/shadow";
import type { MarkKind } from "./kind";
import { noHandles, styled } from "./shared";

const style = { color: "color", size: "fontSize", textStyle: "textStyle" } as const;

export const text: MarkKind<TextMark> = {
  tool: { key: "t", label: "Text" },
  drawClass: "mark",
  style,
  create: (at, toolStyle, id) =>
    styled<TextMark>({ id, kind: "text", origin: at, text: "" }, style, toolStyle),
  // The box it was last drawn in; one never drawn counts as its origin.
  bounds: (mark, lookup) =>
    lookup(mark) ?? { x: mark.origin.x, y: mark.origin.y, width: 0, height: 0 },
  hitTest: (mark, p, tolerance, lookup, scale) =>
    pointInRect(text.bounds(mark, lookup, scale), p, tolerance),
  ...noHandles,
  move: (mark, dx, dy) => updateMark(mark, { origin: translatePoint(mark.origin, dx, dy) }),
  mapGeometry: (mark, point) => ({ ...mark, origin: point(mark.origin) }),
  // Placed at the press; dragging after it moves nothing.
  drag: (mark) => mark,
  isDegenerate: () => false,
  draw: (surface, mark, s, _context, shadow) => drawText(surface, mark, s, shadow),
  ink(mark, s, measure) {
    // Halos, descenders and slanted letters may leave the layout box by a part of the size.
    const { box, fontPx } = textLayout(mark, s, measure);
    return [inflateRect(box, fontPx + shadowReach(s))];
  },
};
