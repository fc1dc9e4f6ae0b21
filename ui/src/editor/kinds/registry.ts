// Every kind of mark, one module each: a new kind is its module and one line here.
import { assertNever } from "../../base/assert";
import type { Mark, MarkKind as KindId, Point, ToolStyle } from "../model/types";
import { arrow } from "./arrow";
import { conceal } from "./conceal";
import { counter } from "./counter";
import { freehand } from "./freehand";
import { highlight } from "./highlight";
import type { MarkKind } from "./kind";
import { line } from "./line";
import { oval } from "./oval";
import { rect } from "./rect";
import { spotlight } from "./spotlight";
import { text } from "./text";
import { withFields } from "./shared";

// In the rail's order.
export const markKinds: { readonly [K in KindId]: MarkKind<Extract<Mark, { kind: K }>> } = {
  arrow,
  text,
  rect,
  oval,
  line,
  freehand,
  highlight,
  conceal,
  spotlight,
  counter,
};

// The kind of a mark; a kind outside the ten is a programming error.
export function kindOf(mark: Mark): MarkKind<Mark> {
  const kind = (markKinds as unknown as Record<string, MarkKind<Mark> | undefined>)[mark.kind];
  if (kind === undefined) return assertNever(mark as never);
  return kind;
}

// The new mark of a drawing tool at the press point, styled from the tool style.
export function createMark(
  kind: KindId,
  at: Point,
  style: ToolStyle,
  id: string,
  counterValue: number,
): Mark {
  const made = (markKinds as unknown as Record<string, MarkKind<Mark> | undefined>)[kind];
  if (made === undefined) return assertNever(kind as never);
  return made.create(at, style, id, counterValue);
}

// Only the fields the patch carries and the kind takes from the style; false counts as a value.
export function applyStyleToMark(mark: Mark, patch: Partial<ToolStyle>): Mark {
  const fields: Record<string, unknown> = {};
  for (const [field, from] of Object.entries(kindOf(mark).style)) {
    fields[field] = patch[from];
  }
  return withFields(mark, fields);
}
