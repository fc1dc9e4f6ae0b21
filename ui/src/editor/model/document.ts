// Operations on a document's mark list, each giving a new document (or the same one when
// nothing changed).
import type { EditorDocument, Mark } from "./types";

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
