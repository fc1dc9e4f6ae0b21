// A highlighter stroke over its box, multiplied into the image under every other mark.
import type { HighlightMark } from "../model/types";
import { effectKind } from "./shared";

export const highlight = effectKind<HighlightMark>(
  { key: "h", label: "Textmarker" },
  "highlight",
  { color: "highlightColor" },
  (rect, style, id) => ({ id, kind: "highlight", rect, color: style.highlightColor }),
);
