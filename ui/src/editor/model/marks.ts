import type { EditorDocument, Mark, ToolStyle } from "./types";

export const defaultStyle: ToolStyle = {
  arrowStyle: "solid",
  color: "#e5383b",
  concealMode: "pixelate",
  dashed: false,
  fill: "outline",
  fontSize: 20,
  highlightColor: "#ffe74c",
  size: 4,
  textStyle: "plain",
};

export const markPalette: readonly string[] = [
  "#e5383b",
  "#f77f00",
  "#fcbf49",
  "#2a9d8f",
  "#3a86ff",
  "#8338ec",
  "#111111",
  "#ffffff",
];

export const highlighterPalette: readonly string[] = ["#ffe74c", "#a7f3a1", "#9ad7ff", "#ffb3d9"];

export const sizeLabels: readonly string[] = ["S", "M", "L", "XL"];
export const strokeSizes: readonly number[] = [2, 4, 6, 10];
export const fontSizes: readonly number[] = [14, 20, 28, 40];

// Offset of a duplicate, in points (times the document scale gives image pixels).
export const duplicateOffsetPoints = 12;

export function newDocument(width: number, height: number, scale: number): EditorDocument {
  return { width, height, scale, crop: { x: 0, y: 0, width, height }, marks: [] };
}

// Lives as long as the page and is shared by every document it shows.
let markIdCounter = 0;

export function newMarkId(now: number = Date.now()): string {
  markIdCounter += 1;
  return "s" + Math.floor(now).toString(36) + markIdCounter.toString(36);
}

export function nextCounterValue(doc: EditorDocument): number {
  let largest = 0;
  for (const mark of doc.marks) {
    if (mark.kind === "counter" && mark.value > largest) largest = mark.value;
  }
  return largest + 1;
}

type Fields<M extends Mark> = Partial<Omit<M, "id" | "kind">>;

// The one way to change a mark: a copy with the given fields, or the mark itself when no field
// differs, so unchanged marks stay shared between the document and its undo snapshots.
export function updateMark<M extends Mark>(mark: M, fields: Fields<M>): M {
  let changed = false;
  for (const key of Object.keys(fields) as (keyof Fields<M>)[]) {
    if (fields[key] !== undefined && fields[key] !== mark[key]) {
      changed = true;
      break;
    }
  }
  if (!changed) return mark;
  const copy: M = { ...mark };
  for (const key of Object.keys(fields) as (keyof Fields<M>)[]) {
    const value = fields[key];
    if (value !== undefined) (copy as Record<keyof Fields<M>, unknown>)[key] = value;
  }
  return copy;
}

export function withMarkId<M extends Mark>(mark: M, id: string): M {
  return mark.id === id ? mark : { ...mark, id };
}

// The duplicate's id: the copied id, a hyphen and the undo snapshot count. At the history cap
// that count stops growing, so the id is extended further until no mark of the document has it.
export function duplicateId(doc: EditorDocument, copiedId: string, snapshotCount: number): string {
  const taken = new Set(doc.marks.map((m) => m.id));
  let id = copiedId + "-" + String(snapshotCount);
  for (let n = 2; taken.has(id); n += 1) {
    id = copiedId + "-" + String(snapshotCount) + "-" + String(n);
  }
  return id;
}
