import { describe, expect, it } from "vitest";
import { editorKey, type KeyContext, type KeyPress } from "./keymap";

const plain: KeyPress = {
  key: "",
  ctrl: false,
  shift: false,
  alt: false,
  meta: false,
  inTextArea: false,
};
const context: KeyContext = {
  mac: false,
  editing: false,
  markSelected: false,
  marqueeShown: false,
  scale: 2,
};

describe("editorKey", () => {
  it.each<[string, Partial<KeyPress>, Partial<KeyContext>, unknown]>([
    [
      "R picks the rectangle",
      { key: "r" },
      {},
      { type: "dispatch", action: { type: "setTool", tool: "rect" } },
    ],
    [
      "Shift+R picks it too",
      { key: "R", shift: true },
      {},
      { type: "dispatch", action: { type: "setTool", tool: "rect" } },
    ],
    ["Alt+R picks no tool", { key: "r", alt: true }, {}, null],
    ["Ctrl+R picks no tool", { key: "r", ctrl: true }, {}, null],
    ["Super held, then R, picks no tool", { key: "r", meta: true }, {}, null],
    ["Ctrl+Y redoes", { key: "y", ctrl: true }, {}, { type: "action", id: "redo" }],
    [
      "Ctrl+Shift+Z redoes",
      { key: "Z", ctrl: true, shift: true },
      {},
      { type: "action", id: "redo" },
    ],
    ["Ctrl+Shift+Y does nothing", { key: "Y", ctrl: true, shift: true }, {}, null],
    [
      "Ctrl+Shift+C copies",
      { key: "C", ctrl: true, shift: true },
      {},
      { type: "action", id: "copy-image" },
    ],
    ["Ctrl with Shift and + finds nothing", { key: "+", ctrl: true, shift: true }, {}, null],
    ["on macOS the Ctrl table does not apply", { key: "s", ctrl: true }, { mac: true }, null],
    [
      "an arrow nudges the selected mark one point",
      { key: "ArrowLeft" },
      { markSelected: true },
      { type: "dispatch", action: { type: "nudge", dx: -2, dy: 0 } },
    ],
    [
      "Shift+arrow nudges ten points",
      { key: "ArrowDown", shift: true },
      { markSelected: true },
      { type: "dispatch", action: { type: "nudge", dx: 0, dy: 20 } },
    ],
    ["an arrow without a selected mark is left alone", { key: "ArrowUp" }, {}, null],
    [
      "Escape with a marquee clears it",
      { key: "Escape" },
      { marqueeShown: true },
      { type: "dispatch", action: { type: "select", id: null } },
    ],
    [
      "Escape with nothing selected runs the Escape flow",
      { key: "Escape" },
      {},
      { type: "escape" },
    ],
    ["Tab copies the colour", { key: "Tab" }, {}, { type: "copyColor" }],
    [
      "Ctrl+Enter crops",
      { key: "Enter", ctrl: true },
      {},
      { type: "dispatch", action: { type: "crop" } },
    ],
    [
      "Delete deletes",
      { key: "Delete" },
      {},
      { type: "dispatch", action: { type: "deleteSelected" } },
    ],
    ["nothing acts while a text is edited", { key: "s", ctrl: true }, { editing: true }, null],
    ["nothing acts from a text area", { key: "Delete", inTextArea: true }, {}, null],
  ])("%s", (_name, press, extra, command) => {
    expect(editorKey({ ...plain, ...press }, { ...context, ...extra }).command).toEqual(command);
  });

  it("suppresses the default of shortcuts, Escape and Tab but not of plain arrows or letters", () => {
    const prevent = (press: Partial<KeyPress>, extra: Partial<KeyContext> = {}) =>
      editorKey({ ...plain, ...press }, { ...context, ...extra }).prevent;
    expect([
      prevent({ key: "s", ctrl: true }),
      prevent({ key: "Escape" }),
      prevent({ key: "Tab" }),
    ]).toEqual([true, true, true]);
    expect([
      prevent({ key: "ArrowUp" }),
      prevent({ key: "r" }),
      prevent({ key: "c", ctrl: true }),
    ]).toEqual([false, false, false]);
  });
});

describe("Enter", () => {
  it.each<[string, Partial<KeyContext>, boolean]>([
    ["that crops takes the key from a focused control", { marqueeShown: true }, true],
    ["without a marquee leaves the key to the focused control", {}, false],
  ])("%s", (_name, extra, prevent) => {
    const outcome = editorKey({ ...plain, key: "Enter" }, { ...context, ...extra });
    expect(outcome).toEqual({ prevent, command: { type: "dispatch", action: { type: "crop" } } });
  });
});
