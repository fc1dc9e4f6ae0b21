// The canvas's gestures as pure steps over the synchronous editor store: a press, each move and
// the release turn pointer positions (document points) into editor actions. The canvas element
// only converts coordinates and keeps the running drag.
import { pointDistance } from "../geometry/point";
import { rectFromPoints } from "../geometry/rect";
import { minMarkSize } from "../kinds/kind";
import { createMark, kindOf } from "../kinds/registry";
import { replaceMark } from "../model/document";
import {
  hitTest,
  markHandles,
  moveMark,
  resizeMark,
  type HandleName,
  type TextBoxLookup,
} from "../model/geometry";
import { nextCounterValue } from "../model/marks";
import type { EditorDocument, Mark, Point } from "../model/types";
import type { EditorAction, EditorState } from "../state/state";

export { minMarkSize } from "../kinds/kind";
// View pixels; divided by the view scale for image pixels.
export const hitTolerance = 6;
export const handleRadius = 7;

export interface GestureStore {
  getState(): EditorState;
  dispatch(action: EditorAction): EditorState;
}

export type DragOperation =
  | { readonly kind: "resize"; readonly handle: HandleName; readonly id: string }
  | { readonly kind: "move"; readonly id: string; last: Point }
  | { readonly kind: "marquee"; readonly start: Point }
  | { readonly kind: "create"; readonly id: string; readonly start: Point };

export interface PressInput {
  readonly point: Point;
  readonly button: number;
  readonly viewScale: number;
  // This press is the second or later of a multiple click (counted by the canvas).
  readonly multiClick: boolean;
  readonly textBoxes: TextBoxLookup;
  readonly newId: () => string;
  // The text typed so far in the open text box, if one is open: it is stored into its own mark
  // before another text opens, so nothing typed is lost.
  readonly openText: (() => string) | null;
}

export function newMark(state: EditorState, at: Point, id: string): Mark | null {
  if (state.tool === "select") return null;
  return createMark(state.tool, at, state.style, id, nextCounterValue(state.doc));
}

export function dragMark(mark: Mark, start: Point, q: Point, shift: boolean): Mark {
  return kindOf(mark).drag(mark, start, q, shift);
}

export function isDegenerate(mark: Mark): boolean {
  return kindOf(mark).isDegenerate(mark);
}

function topmostHit(doc: EditorDocument, p: Point, t: number, boxes: TextBoxLookup): Mark | null {
  for (let i = doc.marks.length - 1; i >= 0; i -= 1) {
    const mark = doc.marks[i];
    if (mark !== undefined && hitTest(mark, p, t, boxes, doc.scale)) return mark;
  }
  return null;
}

// Stores the open box's text before another text takes the box.
function closeOpenText(store: GestureStore, input: PressInput, nextId: string): void {
  const state = store.getState();
  if (state.editingId === null || state.editingId === nextId || input.openText === null) return;
  store.dispatch({ type: "finishEditing", text: input.openText() });
}

export function press(store: GestureStore, input: PressInput): DragOperation | null {
  if (input.button !== 0) return null;
  const p = input.point;
  const state = store.getState();
  const doc = state.doc;
  const selected =
    state.selectedId === null ? undefined : doc.marks.find((m) => m.id === state.selectedId);
  if (selected !== undefined) {
    const reach = handleRadius / input.viewScale;
    const handle = markHandles(selected).find((h) => pointDistance(h.point, p) <= reach);
    if (handle !== undefined) {
      store.dispatch({ type: "beginDrag" });
      return { kind: "resize", handle: handle.name, id: selected.id };
    }
  }
  const hit = topmostHit(doc, p, hitTolerance / input.viewScale, input.textBoxes);
  if (hit !== null) {
    if (hit.kind === "text" && (input.multiClick || hit.id === state.selectedId)) {
      closeOpenText(store, input, hit.id);
      store.dispatch({ type: "startEditing", id: hit.id });
      return null;
    }
    store.dispatch({ type: "select", id: hit.id });
    store.dispatch({ type: "beginDrag" });
    return { kind: "move", id: hit.id, last: p };
  }
  if (state.tool === "select") {
    store.dispatch({ type: "setSelection", rect: null });
    return { kind: "marquee", start: p };
  }
  const id = input.newId();
  const mark = newMark(state, p, id);
  if (mark === null) return null;
  if (mark.kind === "counter") {
    store.dispatch({
      type: "commit",
      doc: { ...doc, marks: [...doc.marks, mark] },
      selectedId: null,
    });
    return null;
  }
  if (mark.kind === "text") {
    closeOpenText(store, input, id);
    const current = store.getState().doc;
    store.dispatch({
      type: "commit",
      doc: { ...current, marks: [...current.marks, mark] },
      selectedId: id,
    });
    store.dispatch({ type: "startEditing", id });
    return null;
  }
  store.dispatch({ type: "select", id: null });
  store.dispatch({ type: "beginDrag" });
  store.dispatch({ type: "preview", doc: { ...doc, marks: [...doc.marks, mark] } });
  return { kind: "create", id, start: p };
}

// Returns the drag as it goes on (a move keeps its last point in it).
export function move(
  store: GestureStore,
  drag: DragOperation | null,
  q: Point,
  shift: boolean,
): DragOperation | null {
  if (drag === null) return null;
  const state = store.getState();
  switch (drag.kind) {
    case "marquee":
      store.dispatch({ type: "setSelection", rect: rectFromPoints(drag.start, q) });
      return drag;
    case "create":
      store.dispatch({
        type: "preview",
        doc: replaceMark(state.doc, drag.id, (m) => dragMark(m, drag.start, q, shift)),
      });
      return drag;
    case "move": {
      const dx = q.x - drag.last.x;
      const dy = q.y - drag.last.y;
      store.dispatch({
        type: "preview",
        doc: replaceMark(state.doc, drag.id, (m) => moveMark(m, dx, dy)),
      });
      return { ...drag, last: q };
    }
    case "resize": {
      const base = (state.dragBase ?? state.doc).marks.find((m) => m.id === drag.id);
      if (base === undefined) return drag;
      store.dispatch({
        type: "preview",
        doc: replaceMark(state.doc, drag.id, () => resizeMark(base, drag.handle, q)),
      });
      return drag;
    }
  }
}

// Release and cancel alike: a cancelled drag is finished, not undone.
export function release(store: GestureStore, drag: DragOperation | null): void {
  if (drag === null || drag.kind === "marquee") {
    const marquee = store.getState().selection;
    if (marquee !== null && (marquee.width < minMarkSize || marquee.height < minMarkSize)) {
      store.dispatch({ type: "setSelection", rect: null });
    }
    return;
  }
  if (drag.kind === "create") {
    const doc = store.getState().doc;
    const mark = doc.marks.find((m) => m.id === drag.id);
    if (mark === undefined || isDegenerate(mark)) {
      store.dispatch({
        type: "preview",
        doc: { ...doc, marks: doc.marks.filter((m) => m.id !== drag.id) },
      });
    } else {
      store.dispatch({ type: "select", id: drag.id });
    }
  }
  store.dispatch({ type: "endDrag" });
}
