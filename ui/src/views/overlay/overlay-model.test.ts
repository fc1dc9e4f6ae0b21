import { describe, expect, it } from "vitest";
import type { OverlayInfo, WindowEntry } from "../../ipc/types";
import {
  derive,
  drawState,
  hoveredWindow,
  loupeLabel,
  loupePosition,
  releaseOutcome,
  sizeBadge,
  windowBadge,
} from "./overlay-model";

const windows: WindowEntry[] = [
  { id: 1, frame: { x: 100, y: 100, width: 200, height: 100 }, app: "Oben", title: "" },
  { id: 2, frame: { x: 150, y: 50, width: 400, height: 400 }, app: "Unten", title: "Text" },
];
const info = (mode: OverlayInfo["mode"]): OverlayInfo => ({
  mode,
  display: { displayId: 1, shotId: 3, frame: { x: 0, y: 0, width: 800, height: 600 }, scale: 1 },
  windows: mode === "window" ? windows : [],
});

describe("overlay gestures", () => {
  it("a release gives an area of at least 2 × 2, else the hovered window, else nothing", () => {
    const hovered = windows[0]!;
    const cases = [
      { start: { x: 10, y: 10 }, end: { x: 12, y: 12 }, hovered: null, want: "area" },
      { start: { x: 10, y: 10 }, end: { x: 11.5, y: 310 }, hovered: null, want: null },
      { start: { x: 10, y: 10 }, end: { x: 11.5, y: 310 }, hovered, want: "window" },
      { start: { x: 10, y: 10 }, end: { x: 10, y: 10 }, hovered, want: "window" },
      { start: null, end: { x: 10, y: 10 }, hovered: null, want: null },
    ] as const;
    for (const c of cases) {
      const outcome = releaseOutcome(c.start, c.end, c.hovered);
      expect(outcome?.kind ?? null).toBe(c.want);
    }
    // Dragged up and left, beyond the display: normalised, sent unchanged.
    expect(releaseOutcome({ x: 20, y: 30 }, { x: -5, y: 10 }, null)).toEqual({
      kind: "area",
      rect: { x: -5, y: 10, width: 25, height: 20 },
    });
  });

  it("the topmost listed window under the pointer is hovered; right and bottom edges are out", () => {
    const cases = [
      { pointer: { x: 160, y: 120 }, want: 1 },
      { pointer: { x: 300, y: 120 }, want: 2 }, // right edge of the first
      { pointer: { x: 100, y: 100 }, want: 1 }, // left and top edges are in
      { pointer: { x: 120, y: 200 }, want: null }, // bottom edge of the first, left of the second
      { pointer: { x: 10, y: 10 }, want: null },
    ];
    for (const c of cases)
      expect(hoveredWindow(info("window"), c.pointer)?.id ?? null).toBe(c.want);
    expect(hoveredWindow(info("window"), null)).toBeNull();
    expect(hoveredWindow({ ...info("area"), windows }, { x: 160, y: 120 })).toBeNull();
  });

  it("derives guides, highlight and the draw state by mode", () => {
    const area = drawState(info("area"), { pointer: { x: 5, y: 6 }, dragStart: null });
    expect(area).toEqual({
      highlight: null,
      style: "area",
      guides: true,
      pointer: { x: 5, y: 6 },
      loupe: true,
      badges: [],
      label: { centre: 91, top: 160, text: "5, 6" },
    });
    const dragging = derive(info("area"), { pointer: { x: 5, y: 6 }, dragStart: { x: 5, y: 6 } });
    expect(dragging.guides).toBe(false);
    expect(dragging.highlight).toEqual({ x: 5, y: 6, width: 0, height: 0 });
    const pick = drawState(info("window"), { pointer: { x: 160, y: 120 }, dragStart: null });
    expect(pick).toEqual({
      highlight: windows[0]!.frame,
      style: "window",
      guides: false,
      pointer: { x: 160, y: 120 },
      loupe: false,
      badges: [{ left: 108, top: 108, text: "Oben" }],
      label: null,
    });
    // A drag in mode window: the size badge replaces the window's.
    const picking = drawState(info("window"), {
      pointer: { x: 170, y: 130 },
      dragStart: { x: 160, y: 120 },
    });
    expect(picking.badges).toEqual([{ left: 160, top: 94, text: "10 × 10" }]);
    const idle = drawState(info("ocr"), { pointer: null, dragStart: null });
    expect([idle.loupe, idle.label, idle.badges]).toEqual([false, null, []]);
  });
});

describe("overlay badges and loupe", () => {
  it("places the size badge 26 above, kept at the top", () => {
    expect(sizeBadge({ x: 10, y: 100, width: 399.6, height: 300.4 })).toEqual({
      left: 10,
      top: 74,
      text: "400 × 300",
    });
    expect(sizeBadge({ x: 10, y: 20, width: 0, height: 0 }).top).toBe(0);
  });

  it("labels windows by app and title", () => {
    const entry = (app: string, title: string, x = 0, y = 0): WindowEntry => ({
      id: 1,
      frame: { x, y, width: 10, height: 10 },
      app,
      title,
    });
    expect(windowBadge(entry("Dateien", "")).text).toBe("Dateien");
    expect(windowBadge(entry("", "Titel")).text).toBe(" – Titel");
    expect(windowBadge(entry("A", "B", -20, -20))).toEqual({ left: -12, top: 0, text: "A – B" });
  });

  it("flips the loupe at the right and bottom edges, independently", () => {
    const cases = [
      { pointer: { x: 100, y: 100 }, want: { x: 124, y: 124 } },
      { pointer: { x: 700, y: 100 }, want: { x: 556, y: 124 } },
      { pointer: { x: 100, y: 500 }, want: { x: 124, y: 332 } },
      { pointer: { x: 700, y: 500 }, want: { x: 556, y: 332 } },
    ];
    for (const c of cases) expect(loupePosition(c.pointer, 800, 600)).toEqual(c.want);
    expect(loupeLabel({ x: 10.4, y: 20 }, 800, 600).text).toBe("10, 20");
  });
});
