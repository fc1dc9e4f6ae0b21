// A numbered disc at its centre; its size step sets the radius.
import { counterRadius } from "../geometry/counter";
import { translatePoint } from "../geometry/point";
import { pointInRect } from "../geometry/rect";
import { updateMark } from "../model/marks";
import type { CounterMark } from "../model/types";
import { drawCounter } from "../render/marks";
import { shadowReach } from "../render/shadow";
import type { MarkKind } from "./kind";
import { noHandles, styled } from "./shared";

const style = { color: "color", size: "size" } as const;

export const counter: MarkKind<CounterMark> = {
  tool: { key: "c", label: "Zähler" },
  drawClass: "mark",
  style,
  create: (at, toolStyle, id, value) =>
    styled<CounterMark>({ id, kind: "counter", center: at, value }, style, toolStyle),
  bounds(mark, _lookup, scale) {
    const r = counterRadius(mark.size, scale);
    return { x: mark.center.x - r, y: mark.center.y - r, width: 2 * r, height: 2 * r };
  },
  hitTest: (mark, p, tolerance, lookup, scale) =>
    pointInRect(counter.bounds(mark, lookup, scale), p, tolerance),
  ...noHandles,
  move: (mark, dx, dy) => updateMark(mark, { center: translatePoint(mark.center, dx, dy) }),
  mapGeometry: (mark, point) => ({ ...mark, center: point(mark.center) }),
  // Placed at the press; dragging after it moves nothing.
  drag: (mark) => mark,
  isDegenerate: () => false,
  draw: (surface, mark, s, _context, shadow) => drawCounter(surface, mark, s, shadow),
  ink(mark, s) {
    // The white ring and a number of several digits stay within twice the radius.
    const reach = shadowReach(s);
    const r = counterRadius(mark.size, s);
    return [
      {
        x: mark.center.x - 2 * r - reach,
        y: mark.center.y - 2 * r - reach,
        width: 4 * r + 2 * reach,
        height: 4 * r + 2 * reach,
      },
    ];
  },
};
