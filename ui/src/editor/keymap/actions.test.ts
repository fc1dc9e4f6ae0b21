import { describe, expect, it } from "vitest";
import { newDocument } from "../model/marks";
import { initialEditorState } from "../state/state";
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
  it.each<[EditorActionId, unknown]>([
    ["close", ["flow", "close"]],
    ["copy-image", ["flow", "copy"]],
    ["crop", ["dispatch", { type: "crop" }]],
    ["duplicate", ["dispatch", { type: "duplicateSelected", offset: 24 }]],
    ["ocr", ["flow", "recognize"]],
    ["pin", ["flow", "pin"]],
    ["redo", ["dispatch", { type: "redo" }]],
    ["reset-crop", ["dispatch", { type: "resetCrop" }]],
    ["save", ["flow", "save"]],
    ["save-as", ["flow", "saveAs"]],
    ["undo", ["dispatch", { type: "undo" }]],
    ["zoom-actual", ["setZoom", 1]],
    ["zoom-fit", ["setZoom", "fit"]],
    ["zoom-in", ["zoomBy", 1.25]],
    ["zoom-out", ["zoomBy", 0.8]],
    ["open-file", ["native", "open-file"]],
    ["load-clipboard", ["native", "load-clipboard"]],
    ["settings", ["native", "settings"]],
  ])("%s runs %j", (id, call) => {
    expect(record(id)).toEqual([call]);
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
