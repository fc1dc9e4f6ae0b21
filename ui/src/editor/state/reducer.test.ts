import { describe, expect, it } from "vitest";
import { newDocument, nextCounterValue } from "../model/marks";
import type { CounterMark, EditorDocument, Mark, Rect, TextMark } from "../model/types";
import { editorReducer } from "./reducer";
import { initialEditorState, type EditorAction, type EditorState } from "./state";
import { createEditorStore } from "./store";

const box = (x: number, y: number, width: number, height: number): Rect => ({
  x,
  y,
  width,
  height,
});
const rectMark = (id: string, x = 10, y = 10): Mark => ({
  id,
  kind: "rect",
  rect: box(x, y, 20, 20),
  color: "#e5383b",
  size: 4,
  fill: "outline",
});
const counter = (id: string, value: number): CounterMark => ({
  id,
  kind: "counter",
  center: { x: 0, y: 0 },
  color: "#e5383b",
  size: 4,
  value,
});
const textMark = (id: string, text: string): TextMark => ({
  id,
  kind: "text",
  origin: { x: 1, y: 1 },
  text,
  color: "#e5383b",
  size: 20,
  textStyle: "plain",
});

const withMarks = (
  marks: Mark[],
  doc: EditorDocument = newDocument(100, 80, 1),
): EditorDocument => ({ ...doc, marks });
const run = (state: EditorState, ...actions: EditorAction[]): EditorState =>
  actions.reduce(editorReducer, state);
const commitMark = (state: EditorState, mark: Mark): EditorState =>
  editorReducer(state, {
    type: "commit",
    doc: { ...state.doc, marks: [...state.doc.marks, mark] },
  });

describe("history", () => {
  it("keeps the last 100 snapshots of 101 commits", () => {
    let state = initialEditorState(newDocument(100, 80, 1));
    const docs: EditorDocument[] = [state.doc];
    for (let i = 0; i < 101; i += 1) {
      state = commitMark(state, rectMark("m" + i));
      docs.push(state.doc);
    }
    expect(state.past).toHaveLength(100);
    expect(state.past[0]).toBe(docs[1]);
    for (let i = 0; i < 100; i += 1) state = editorReducer(state, { type: "undo" });
    expect(state.doc).toBe(docs[1]);
    expect(editorReducer(state, { type: "undo" })).toBe(state);
    expect(state.past.length + state.future.length).toBe(100);
  });

  it("records a drag with 1000 previews as one step back to the drag's start", () => {
    let state = initialEditorState(withMarks([rectMark("a")]));
    const before = state.doc;
    state = editorReducer(state, { type: "beginDrag" });
    for (let i = 1; i <= 1000; i += 1) {
      state = editorReducer(state, {
        type: "preview",
        doc: withMarks([rectMark("a", 10 + i, 10)]),
      });
    }
    const last = state.doc;
    state = editorReducer(state, { type: "endDrag" });
    expect(state.past).toEqual([before]);
    expect(state.doc).toBe(last);
    expect(state.dragBase).toBeNull();
    expect(editorReducer(state, { type: "undo" }).doc).toBe(before);
  });

  it("records nothing for a press and release without a preview", () => {
    const state = initialEditorState(withMarks([rectMark("a")]));
    const after = run(
      state,
      { type: "select", id: "a" },
      { type: "beginDrag" },
      { type: "endDrag" },
    );
    expect(after.past).toHaveLength(0);
    expect(after.selectedId).toBe("a");
  });

  it("records a step for a preview that ends where it began", () => {
    const state = initialEditorState(withMarks([rectMark("a")]));
    const after = run(
      state,
      { type: "beginDrag" },
      { type: "preview", doc: state.doc },
      { type: "endDrag" },
    );
    expect(after.past).toHaveLength(1);
  });

  it("leaves an empty-past undo and empty-future redo without any change", () => {
    const state = run(
      initialEditorState(withMarks([textMark("t", "x")])),
      {
        type: "startEditing",
        id: "t",
      },
      { type: "setSelection", rect: box(1, 1, 5, 5) },
      { type: "startEditing", id: "t" },
    );
    expect(editorReducer(state, { type: "undo" })).toBe(state);
    expect(editorReducer(state, { type: "redo" })).toBe(state);
  });

  it("undo keeps the marquee, clears the selection and redo restores", () => {
    let state = commitMark(initialEditorState(newDocument(100, 80, 1)), rectMark("a"));
    const current = state.doc;
    state = run(state, { type: "select", id: "a" }, { type: "startEditing", id: "a" });
    state = { ...state, selection: box(1, 2, 3, 4) };
    state = editorReducer(state, { type: "undo" });
    expect(state.selection).toEqual(box(1, 2, 3, 4));
    expect(state.selectedId).toBeNull();
    expect(state.editingId).toBeNull();
    expect(editorReducer(state, { type: "redo" }).doc).toBe(current);
  });

  it("empties redo on a recorded step but not on selection or editing", () => {
    let state = commitMark(initialEditorState(newDocument(100, 80, 1)), textMark("t", "x"));
    state = editorReducer(state, { type: "undo" });
    state = run(
      state,
      { type: "select", id: null },
      { type: "setSelection", rect: box(0, 0, 5, 5) },
    );
    state = run(state, { type: "startEditing", id: "zz" }, { type: "finishEditing", text: "y" });
    expect(state.future).toHaveLength(1);
    expect(commitMark(state, rectMark("b")).future).toHaveLength(0);
  });
});

describe("crop", () => {
  const start = (marquee: Rect, crop?: Rect): EditorState => ({
    ...initialEditorState(
      crop === undefined ? newDocument(100, 80, 1) : { ...newDocument(100, 80, 1), crop },
    ),
    selection: marquee,
  });
  it.each<[string, Rect, Rect | undefined, Rect]>([
    ["rounds outward", box(10.4, 20.6, 5.2, 3.1), undefined, box(10, 20, 6, 4)],
    ["takes only the overlap", box(90, 70, 50, 50), undefined, box(90, 70, 10, 10)],
    ["stays within an earlier crop", box(0, 0, 100, 100), box(10, 10, 20, 20), box(10, 10, 20, 20)],
  ])("%s", (_name, marquee, crop, expected) => {
    const state = editorReducer(start(marquee, crop), { type: "crop" });
    expect(state.doc.crop).toEqual(expected);
    expect(state.selection).toBeNull();
    expect(state.past).toHaveLength(1);
  });
  it.each<[string, Rect]>([
    ["an empty overlap on whole pixels", box(200, 200, 10, 10)],
    ["an empty overlap on fractional edges", box(200.5, 300.5, 10, 10)],
    ["a zero-width overlap inside the crop", box(20.5, 10, 0, 10)],
  ])("leaves crop and history alone for %s", (_name, marquee) => {
    const state = editorReducer(start(marquee), { type: "crop" });
    expect(state.doc.crop).toEqual(box(0, 0, 100, 80));
    expect(state.selection).toBeNull();
    expect(state.past).toHaveLength(0);
  });
  it("records resetCrop and a whole-crop marquee even when nothing changes", () => {
    expect(editorReducer(start(box(0, 0, 100, 80)), { type: "crop" }).past).toHaveLength(1);
    expect(
      editorReducer(initialEditorState(newDocument(100, 80, 1)), { type: "resetCrop" }).past,
    ).toHaveLength(1);
  });
  it("does nothing without a marquee", () => {
    const state = initialEditorState(newDocument(100, 80, 1));
    expect(editorReducer(state, { type: "crop" })).toBe(state);
  });
});

describe("counters", () => {
  const place = (state: EditorState, id: string): EditorState =>
    commitMark(state, counter(id, nextCounterValue(state.doc)));
  const values = (state: EditorState): number[] =>
    state.doc.marks.map((m) => (m.kind === "counter" ? m.value : 0));
  it("never renumbers and reuses only the largest number", () => {
    let state = place(place(place(initialEditorState(newDocument(100, 80, 1)), "c1"), "c2"), "c3");
    state = run(state, { type: "select", id: "c2" }, { type: "deleteSelected" });
    state = place(state, "c4");
    expect(values(state)).toEqual([1, 3, 4]);
    state = run(
      state,
      { type: "select", id: "c3" },
      { type: "deleteSelected" },
      { type: "select", id: "c4" },
      {
        type: "deleteSelected",
      },
    );
    expect(values(place(state, "c5"))).toEqual([1, 2]);
  });
});

describe("duplicate and nudge", () => {
  it("appends a moved copy whose id carries the snapshot count", () => {
    let state = initialEditorState(withMarks([rectMark("sabc1")]));
    for (let i = 0; i < 5; i += 1) state = commitMark(state, counter("k" + i, i + 1));
    state = run(state, { type: "select", id: "sabc1" }, { type: "duplicateSelected", offset: 24 });
    const copy = state.doc.marks[state.doc.marks.length - 1];
    expect(copy).toMatchObject({ id: "sabc1-5", rect: box(34, 34, 20, 20) });
    expect(state.doc.marks[0]).toMatchObject({ id: "sabc1", rect: box(10, 10, 20, 20) });
    expect(state.selectedId).toBe("sabc1-5");
    expect(state.past).toHaveLength(6);
    state = editorReducer(state, { type: "duplicateSelected", offset: 24 });
    expect(state.selectedId).toBe("sabc1-5-6");
  });

  it("keeps ids unique when duplicating at the history cap", () => {
    let state = initialEditorState(withMarks([rectMark("a")]));
    for (let i = 0; i < 100; i += 1) state = commitMark(state, counter("k" + i, i + 1));
    for (let i = 0; i < 3; i += 1)
      state = run(state, { type: "select", id: "a" }, { type: "duplicateSelected", offset: 1 });
    expect(state.past).toHaveLength(100);
    const ids = state.doc.marks.map((m) => m.id);
    expect(new Set(ids).size).toBe(ids.length);
    expect(ids.filter((id) => id.startsWith("a-100"))).toHaveLength(3);
  });

  it("nudges the selected mark as one step per action", () => {
    const state = run(
      initialEditorState(withMarks([rectMark("a")])),
      { type: "select", id: "a" },
      { type: "nudge", dx: 1, dy: 0 },
      {
        type: "nudge",
        dx: 0,
        dy: -10,
      },
    );
    expect(state.doc.marks[0]).toMatchObject({ rect: box(11, 0, 20, 20) });
    expect(state.past).toHaveLength(2);
  });

  it.each<EditorAction>([
    { type: "deleteSelected" },
    { type: "nudge", dx: 1, dy: 1 },
    { type: "duplicateSelected", offset: 1 },
  ])("%j without a selected mark changes nothing", (action) => {
    const state = {
      ...initialEditorState(withMarks([rectMark("a")])),
      selectedId: "gone",
      selection: box(1, 1, 1, 1),
    };
    expect(editorReducer(state, action)).toBe(state);
  });
});

describe("style", () => {
  const highlight: Mark = { id: "h", kind: "highlight", rect: box(0, 0, 5, 5), color: "#ffe74c" };
  const line: Mark = {
    id: "l",
    kind: "line",
    from: { x: 0, y: 0 },
    to: { x: 9, y: 9 },
    color: "#e5383b",
    size: 4,
    dashed: true,
  };
  it.each<[string, Mark, Record<string, unknown>, Record<string, unknown>]>([
    ["a highlight ignores color", highlight, { color: "#3a86ff" }, { color: "#ffe74c" }],
    [
      "a highlight follows highlightColor",
      highlight,
      { highlightColor: "#9ad7ff" },
      { color: "#9ad7ff" },
    ],
    ["a text ignores size", textMark("t", "x"), { size: 10 }, { size: 20 }],
    ["a text follows fontSize", textMark("t", "x"), { fontSize: 28 }, { size: 28 }],
    ["dashed false makes a line solid", line, { dashed: false }, { dashed: false }],
    [
      "an arrow ignores fontSize",
      { ...line, kind: "arrow", arrowStyle: "solid" },
      { fontSize: 40 },
      { size: 4 },
    ],
  ])("%s", (_name, mark, patch, expected) => {
    const state = run(
      initialEditorState(withMarks([mark])),
      { type: "select", id: mark.id },
      { type: "setStyle", style: patch },
    );
    expect(state.doc.marks[0]).toMatchObject(expected);
    expect(state.style).toMatchObject(patch);
    expect(state.past).toHaveLength(1);
  });
  it("changes only the tool style without a selected mark", () => {
    const state = editorReducer(initialEditorState(withMarks([line])), {
      type: "setStyle",
      style: { size: 10 },
    });
    expect(state.style.size).toBe(10);
    expect(state.past).toHaveLength(0);
  });
});

describe("text editing", () => {
  const editing = (text: string): EditorState =>
    run(commitMark(initialEditorState(newDocument(100, 80, 1)), textMark("t", text)), {
      type: "startEditing",
      id: "t",
    });
  it.each<[string, string, string | null]>([
    ["trims trailing blanks and line breaks", "Wort  \n", "Wort"],
    ["keeps leading blanks and inner breaks", "  Wort\nzwei\u00a0\u2028\ufeff\t", "  Wort\nzwei"],
    ["removes the mark when only white space is left", "  \n \u3000", null],
  ])("%s", (_name, typed, stored) => {
    const state = editorReducer(editing(""), { type: "finishEditing", text: typed });
    const mark = state.doc.marks.find((m) => m.id === "t");
    expect(mark === undefined ? null : (mark as TextMark).text).toBe(stored);
    expect(state.selectedId).toBe(stored === null ? null : "t");
    expect(state.editingId).toBeNull();
    expect(state.past).toHaveLength(1);
  });
  it.each<EditorAction>([
    { type: "undo" },
    { type: "setTool", tool: "arrow" },
    { type: "deleteSelected" },
  ])("stores nothing after %j ended the edit", (action) => {
    const ended = editorReducer(editing("alt"), action);
    const after = editorReducer(ended, { type: "finishEditing", text: "neu" });
    expect(after.doc).toBe(ended.doc);
  });
  it("undo right after typing a new text removes the whole mark; redo brings it back", () => {
    const typed = editorReducer(editing(""), { type: "finishEditing", text: "Hallo" });
    const undone = editorReducer(typed, { type: "undo" });
    expect(undone.doc.marks).toHaveLength(0);
    expect(editorReducer(undone, { type: "redo" }).doc.marks[0]).toMatchObject({ text: "Hallo" });
  });
  it("setTool drops empty texts without a step", () => {
    const state = editorReducer(editing(""), { type: "setTool", tool: "arrow" });
    expect(state.doc.marks).toHaveLength(0);
    expect(state.past).toHaveLength(1);
    expect(state.tool).toBe("arrow");
  });
});

describe("store", () => {
  it("gives handlers each action's result at once and notifies once per change", () => {
    const store = createEditorStore(withMarks([rectMark("a")]));
    const seen: (string | null)[] = [];
    store.subscribe((s) => seen.push(s.selectedId));
    store.dispatch({ type: "select", id: "a" });
    expect(store.getState().selectedId).toBe("a");
    store.dispatch({ type: "beginDrag" });
    expect(store.getState().dragBase).toBe(store.getState().doc);
    store.dispatch({ type: "undo" });
    expect(seen).toEqual(["a", "a"]);
  });

  it("raises the exhaustive-case error for an unknown action", () => {
    const bad = { type: "explode" } as unknown as EditorAction;
    expect(() => createEditorStore().dispatch(bad)).toThrow(
      'Unerwarteter Fall: {"type":"explode"}',
    );
  });
});
