// Undo and redo over whole-document snapshots, at most `historyLimit` of them. Works on any
// record that holds the shown document and its two snapshot lists, so editor state keeps its
// own fields beside them.
import type { EditorDocument } from "../model/types";

export const historyLimit = 100;

export interface UndoHistory {
  readonly doc: EditorDocument;
  // Undo snapshots, oldest first.
  readonly past: readonly EditorDocument[];
  // Redo snapshots; the first is restored first.
  readonly future: readonly EditorDocument[];
}

// Records one step: the shown document becomes the newest undo snapshot, redo is emptied.
export function pushHistory<H extends UndoHistory>(history: H, doc: EditorDocument): H {
  const past = [...history.past, history.doc];
  return {
    ...history,
    doc,
    past: past.length > historyLimit ? past.slice(past.length - historyLimit) : past,
    future: [],
  };
}

// The history one step back, or null when there is nothing to undo.
export function stepBack<H extends UndoHistory>(history: H): H | null {
  const doc = history.past[history.past.length - 1];
  if (doc === undefined) return null;
  return {
    ...history,
    doc,
    past: history.past.slice(0, -1),
    future: [history.doc, ...history.future],
  };
}

// The history one step forward, or null when there is nothing to redo.
export function stepForward<H extends UndoHistory>(history: H): H | null {
  const doc = history.future[0];
  if (doc === undefined) return null;
  return { ...history, doc, past: [...history.past, history.doc], future: history.future.slice(1) };
}
