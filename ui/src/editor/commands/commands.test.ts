import { describe, expect, it } from "vitest";
import { editorKey, type KeyContext, type KeyPress } from "./keys";
import { ocrMessage, savedName, sizeReadout, zoomPercent } from "./texts";
import { resolveZoom, wheelFactor, zoomBy } from "./zoom";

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

describe("ocrMessage", () => {
  const sixty = "a".repeat(60);
  it.each<[string, "text" | "code" | "nothing", string, string]>([
    ["60 code units are shown whole", "text", sixty, `Text kopiert: ${sixty}`],
    ["61 are cut to 60 and …", "text", sixty + "b", `Text kopiert: ${sixty}…`],
    [
      "mixed white space becomes one blank",
      "code",
      "  eins \n\t zwei ",
      "QR-Code kopiert: eins zwei",
    ],
    ["nothing ignores the text", "nothing", "Rest", "Kein Text erkannt"],
  ])("%s", (_name, found, text, message) => {
    expect(ocrMessage({ found, text })).toBe(message);
  });
});

describe("sizeReadout and saved names", () => {
  const crop = { x: 0, y: 0, width: 2400, height: 1600 };
  it.each([
    [
      "a marquee in points rounds halves up",
      { x: 0, y: 0, width: 301.5, height: 200 },
      "pt",
      "Auswahl",
      "151×100 pt",
    ],
    [
      "a marquee in pixels",
      { x: 0, y: 0, width: 301.5, height: 200 },
      "px",
      "Auswahl",
      "302×200 px",
    ],
    ["without a marquee the crop", null, "pt", "Bildgröße", "1200×800 pt"],
  ] as const)("%s", (_name, marquee, unit, label, value) => {
    expect(sizeReadout(crop, marquee, 2, unit)).toEqual({ label, value });
  });

  it.each([
    ["C:\\Users\\a\\Tovrin 1.png", "Tovrin 1.png"],
    ["/home/a/Bilder/Tovrin 2.jpg", "Tovrin 2.jpg"],
    ["Tovrin.png", "Tovrin.png"],
  ])("%s is named %s", (path, name) => {
    expect(savedName(path)).toBe(name);
  });
});

describe("zoom", () => {
  it("steps from fit, rounds the readout halves up and stops at the limits", () => {
    expect(zoomPercent(zoomBy("fit", 0.5, 1.25))).toBe("63 %");
    expect(zoomBy("fit", 0.5, 0.8)).toBeCloseTo(0.4, 12);
    const ins: string[] = [];
    let zoom = 1;
    for (let i = 0; i < 14; i += 1) ins.push(zoomPercent((zoom = zoomBy(zoom, 1, 1.25))));
    expect(ins.slice(0, 3)).toEqual(["125 %", "156 %", "195 %"]);
    expect(ins[12]).toBe("1600 %");
    expect(ins[11]).not.toBe("1600 %");
    expect(ins[13]).toBe("1600 %");
    zoom = 1;
    const outs: string[] = [];
    for (let i = 0; i < 15; i += 1) outs.push(zoomPercent((zoom = zoomBy(zoom, 1, 1 / 1.25))));
    expect([outs[12], outs[13], outs[14]]).toEqual([zoomPercent(0.8 ** 13), "5 %", "5 %"]);
  });

  it("keeps a fit value of zero or less at the lower limit and the wheel on e per 100", () => {
    expect(resolveZoom("fit", -0.2)).toBe(0.05);
    expect(wheelFactor(100)).toBeCloseTo(Math.exp(-1), 12);
    expect(wheelFactor(-100)).toBeCloseTo(Math.E, 12);
  });
});
