import { describe, expect, it } from "vitest";
import { newDocument } from "../model/marks";
import { editorReducer } from "../state/reducer";
import { initialEditorState, type EditorState } from "../state/state";
import type { ZoomMode } from "../zoom/zoom";
import {
  actionTooltip,
  editorActionIds,
  editorActions,
  editorShortcuts,
  findEditorAction,
  runEditorAction,
  type ActionContext,
  type EditorActionId,
} from "./actions";

// A rect mark at (10, 10), 20 × 10, committed and selected.
function selectedBox(state: EditorState): EditorState {
  const box = { id: "b", kind: "rect", rect: { x: 10, y: 10, width: 20, height: 10 } } as const;
  const mark = { ...box, color: "#e5383b", size: 4, fill: "outline" } as const;
  return editorReducer(state, {
    type: "commit",
    doc: { ...state.doc, marks: [mark] },
    selectedId: "b",
  });
}

// A marquee on fractional edges.
function marked(state: EditorState): EditorState {
  return editorReducer(state, {
    type: "setSelection",
    rect: { x: 10.5, y: 20, width: 30, height: 40.2 },
  });
}

// Runs an action on a real editor state and gives the state it leaves.
function runOn(state: EditorState, id: EditorActionId): EditorState {
  let current = state;
  runEditorAction(id, {
    state: () => current,
    dispatch: (action) => (current = editorReducer(current, action)),
    flow: () => undefined,
    zoomBy: () => undefined,
    setZoom: () => undefined,
    native: () => undefined,
  });
  return current;
}

function zoomAfter(ids: EditorActionId[]): ZoomMode {
  let zoom: ZoomMode = 1;
  const state = initialEditorState(newDocument(100, 80, 1));
  for (const id of ids) {
    runEditorAction(id, {
      state: () => state,
      dispatch: () => undefined,
      flow: () => undefined,
      zoomBy: (factor) => (zoom = (zoom as number) * factor),
      setZoom: (mode) => (zoom = mode),
      native: () => undefined,
    });
  }
  return zoom;
}

// Runs an action against a context that writes down every call, at document scale 2.
function record(id: EditorActionId): unknown[] {
  const calls: unknown[] = [];
  const context: ActionContext = {
    state: () => initialEditorState(newDocument(100, 80, 2)),
    dispatch: (action) => calls.push(["dispatch", action]),
    flow: (flow) => calls.push(["flow", flow]),
    zoomBy: (factor) => calls.push(["zoomBy", factor]),
    setZoom: (mode) => calls.push(["setZoom", mode]),
    native: (native) => calls.push(["native", native]),
  };
  runEditorAction(id, context);
  return calls;
}

describe("editor actions", () => {
  it("gives every action one thing of its own to do", () => {
    const calls = editorActionIds.map((id) => record(id));
    calls.forEach((call, i) => expect(call, editorActionIds[i]).toHaveLength(1));
    expect(new Set(calls.map((call) => JSON.stringify(call))).size).toBe(editorActionIds.length);
  });

  it("hands the back end's own action ids over unchanged", () => {
    for (const id of ["open-file", "load-clipboard", "settings"] as const) {
      expect(record(id)).toEqual([["native", id]]);
    }
  });

  it.each<[EditorActionId, (s: EditorState) => EditorState, (s: EditorState) => unknown, unknown]>([
    // Twelve points aside: 24 image pixels at scale 2, the copy selected on top.
    [
      "duplicate",
      selectedBox,
      (s) => [
        s.doc.marks.length,
        s.doc.marks[1]?.kind === "rect" && s.doc.marks[1].rect,
        s.selectedId === s.doc.marks[1]?.id,
      ],
      [2, { x: 34, y: 34, width: 20, height: 10 }, true],
    ],
    ["undo", selectedBox, (s) => [s.doc.marks.length, s.future.length], [0, 1]],
    ["redo", (s) => editorReducer(selectedBox(s), { type: "undo" }), (s) => s.doc.marks.length, 1],
    [
      "crop",
      marked,
      (s) => [s.doc.crop, s.selection],
      [{ x: 10, y: 20, width: 31, height: 41 }, null],
    ],
    [
      "reset-crop",
      (s) => editorReducer(marked(s), { type: "crop" }),
      (s) => s.doc.crop,
      { x: 0, y: 0, width: 100, height: 80 },
    ],
  ])("%s changes the editor as its name says", (id, given, read, expected) => {
    expect(read(runOn(given(initialEditorState(newDocument(100, 80, 2))), id))).toEqual(expected);
  });

  it("steps the zoom in and back out by one factor, and sets the two fixed zooms", () => {
    expect(zoomAfter(["zoom-in"])).toBeGreaterThan(1);
    expect(zoomAfter(["zoom-in", "zoom-out"])).toBeCloseTo(1, 12);
    expect(zoomAfter(["zoom-in", "zoom-actual"])).toBe(1);
    expect(zoomAfter(["zoom-in", "zoom-fit"])).toBe("fit");
  });

  it("reaches each action from the Ctrl keys of its table and reset-crop from none", () => {
    expect(Object.fromEntries(editorShortcuts)).toEqual({
      z: "undo",
      "⇧z": "redo",
      y: "redo",
      s: "save",
      "⇧s": "save-as",
      "⇧c": "copy-image",
      p: "pin",
      "⇧t": "ocr",
      d: "duplicate",
      "=": "zoom-in",
      "+": "zoom-in",
      "-": "zoom-out",
      "0": "zoom-actual",
      "1": "zoom-fit",
      o: "open-file",
      "⇧v": "load-clipboard",
      ",": "settings",
      w: "close",
    });
  });

  it.each([
    ["reset-crop", "reset-crop"],
    ["settings", "settings"],
    ["resetCrop", undefined],
    ["", undefined],
  ])("the menu id %j names %j", (id, found) => {
    expect(findEditorAction(id)).toBe(found);
  });

  it("gives the toolbar's tooltips on Windows and keeps the symbols on macOS", () => {
    const tooltips = (mac: boolean) =>
      editorActionIds.flatMap((id) => {
        const button = editorActions[id].button;
        return button === undefined ? [] : [actionTooltip(button, mac)];
      });
    expect(tooltips(false)).toEqual([
      "Kopieren (Strg+Umschalt+C, Esc)",
      "Text erkennen (Strg+Umschalt+T)",
      "Anpinnen (Strg+P)",
      "Wiederholen (Strg+Umschalt+Z)",
      "Sichern (Strg+S)",
      "Widerrufen (Strg+Z)",
    ]);
    expect(tooltips(true)[0]).toBe("Kopieren (⇧⌘C, Esc)");
  });

  it("enables undo and redo by the history", () => {
    const state = initialEditorState(newDocument(10, 10, 1));
    const stepped = { ...state, past: [state.doc] };
    const enabled = (id: EditorActionId, s = state) => editorActions[id].enabled?.(s) ?? true;
    expect([enabled("undo"), enabled("undo", stepped), enabled("redo"), enabled("save")]).toEqual([
      false,
      true,
      false,
      true,
    ]);
  });
});
