// Operations on a document's mark list, each giving a new document (or the same one when
// nothing changed).
import { assertNever } from "../../base/assert";
import { updateMark } from "./marks";
import type { EditorDocument, Mark, ToolStyle } from "./types";

// The document with the mark of that id replaced; the same document when nothing changed.
export function replaceMark(
  doc: EditorDocument,
  id: string,
  change: (mark: Mark) => Mark,
): EditorDocument {
  const index = doc.marks.findIndex((m) => m.id === id);
  const old = doc.marks[index];
  if (old === undefined) return doc;
  const next = change(old);
  if (next === old) return doc;
  const marks = doc.marks.slice();
  marks[index] = next;
  return { ...doc, marks };
}

export function removeMark(doc: EditorDocument, id: string): EditorDocument {
  if (!doc.marks.some((m) => m.id === id)) return doc;
  return { ...doc, marks: doc.marks.filter((m) => m.id !== id) };
}

export function findMark(doc: EditorDocument, id: string | null): Mark | undefined {
  if (id === null) return undefined;
  return doc.marks.find((m) => m.id === id);
}

export function dropEmptyTexts(doc: EditorDocument): EditorDocument {
  if (!doc.marks.some((m) => m.kind === "text" && m.text === "")) return doc;
  return { ...doc, marks: doc.marks.filter((m) => !(m.kind === "text" && m.text === "")) };
}

// Only the fields the patch carries and the kind takes from the style; false counts as a value.
export function applyStyleToMark(mark: Mark, patch: Partial<ToolStyle>): Mark {
  switch (mark.kind) {
    case "arrow":
      return updateMark(mark, {
        color: patch.color,
        size: patch.size,
        arrowStyle: patch.arrowStyle,
      });
    case "line":
      return updateMark(mark, { color: patch.color, size: patch.size, dashed: patch.dashed });
    case "rect":
    case "oval":
      return updateMark(mark, { color: patch.color, size: patch.size, fill: patch.fill });
    case "freehand":
    case "counter":
      return updateMark(mark, { color: patch.color, size: patch.size });
    case "highlight":
      return updateMark(mark, { color: patch.highlightColor });
    case "conceal":
      return updateMark(mark, { mode: patch.concealMode });
    case "text":
      return updateMark(mark, {
        color: patch.color,
        size: patch.fontSize,
        textStyle: patch.textStyle,
      });
    case "spotlight":
      return mark;
    default:
      return assertNever(mark);
  }
}
