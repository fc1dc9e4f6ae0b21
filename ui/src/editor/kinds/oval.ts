// The ellipse inscribed in its box, outlined or filled; hit and resized on the box like a rect.
import { inflateRect, normalRect } from "../geometry/rect";
import type { OvalMark } from "../model/types";
import { drawShape } from "../render/marks";
import { shadowReach } from "../render/shadow";
import type { MarkKind } from "./kind";
import { shapeHit, shapeStyle } from "./rect";
import { box, styled } from "./shared";

export const oval: MarkKind<OvalMark> = {
  tool: { key: "o", label: "Oval" },
  drawClass: "mark",
  style: shapeStyle,
  create: (at, toolStyle, id) =>
    styled<OvalMark>({ id, kind: "oval", rect: box.startAt(at) }, shapeStyle, toolStyle),
  ...box,
  hitTest: shapeHit,
  draw: (surface, mark, s, _context, shadow) => drawShape(surface, mark, s, shadow),
  ink: (mark, s) => [
    inflateRect(
      normalRect(mark.rect),
      (mark.fill === "filled" ? 0 : mark.size * s) + shadowReach(s),
    ),
  ],
};
