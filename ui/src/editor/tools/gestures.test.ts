import { describe, expect, it } from "vitest";
import { newDocument } from "../model/marks";
import type { Mark, Point, ToolId } from "../model/types";
import { createEditorStore, type EditorStore } from "../state/store";
import { createClickCounter } from "./clicks";
import { move, press, release, type DragOperation, type PressInput } from "./gestures";

const rect = (id: string, x: number, y: number, w: number, h: number): Mark => ({
  id,
  kind: "rect",
  rect: { x, y, width: w, height: h },
  color: "#e5383b",
  size: 2,
  fill: "filled",
});

function setup(tool: ToolId, marks: Mark[] = [], selectedId: string | null = null): EditorStore {
  const store = createEditorStore({ ...newDocument(400, 300, 1), marks });
  store.dispatch({ type: "setTool", tool });
  if (selectedId !== null) store.dispatch({ type: "select", id: selectedId });
  return store;
}

let ids = 0;
const input = (point: Point, extra: Partial<PressInput> = {}): PressInput => ({
  point,
  button: 0,
  viewScale: 1,
  multiClick: false,
  textBoxes: () => undefined,
  newId: () => `n${++ids}`,
  openText: null,
  ...extra,
});

// Press at the first point, move through the rest, release; Shift on every move when asked.
function gesture(
  store: EditorStore,
  points: Point[],
  shift = false,
  extra: Partial<PressInput> = {},
) {
  const [first, ...rest] = points;
  if (first === undefined) throw new Error("no points");
  let drag: DragOperation | null = press(store, input(first, extra));
  for (const p of rest) drag = move(store, drag, p, shift);
  release(store, drag);
  return store.getState();
}

describe("press, move and release", () => {
  it("grabs a handle of the selected mark before a mark lying above it", () => {
    const store = setup(
      "select",
      [rect("low", 100, 100, 50, 50), rect("top", 140, 140, 40, 40)],
      "low",
    );
    const state = gesture(store, [
      { x: 151, y: 151 },
      { x: 200, y: 210 },
    ]);
    expect(state.doc.marks[0]).toMatchObject({ rect: { x: 100, y: 100, width: 100, height: 110 } });
    expect(state.doc.marks[1]).toMatchObject({ rect: { x: 140, y: 140 } });
    expect(state.past).toHaveLength(1);
  });

  it("moves a mark hit with a drawing tool instead of starting a new mark", () => {
    const store = setup("arrow", [rect("r", 10, 10, 40, 40)]);
    const state = gesture(store, [
      { x: 20, y: 20 },
      { x: 25, y: 22 },
      { x: 30, y: 30 },
    ]);
    expect(state.doc.marks).toHaveLength(1);
    expect(state.doc.marks[0]).toMatchObject({ rect: { x: 20, y: 20, width: 40, height: 40 } });
    expect(state.selectedId).toBe("r");
  });

  it.each([
    ["an arrow of 2.9 is dropped", "arrow", { x: 102.9, y: 100 }, 0],
    ["an arrow of 3 stays", "arrow", { x: 103, y: 100 }, 1],
    ["a rectangle of 3 x 2 is dropped", "rect", { x: 103, y: 102 }, 0],
    ["a rectangle of 3 x 3 stays", "rect", { x: 103, y: 103 }, 1],
  ] as const)("%s", (_name, tool, end, count) => {
    const state = gesture(setup(tool), [{ x: 100, y: 100 }, end]);
    expect(state.doc.marks).toHaveLength(count);
    expect(state.selectedId).toBe(count === 1 ? state.doc.marks[0]?.id : null);
    expect(state.past).toHaveLength(1);
  });

  it("with Shift an arrow snaps to 45 degrees keeping its length", () => {
    const state = gesture(
      setup("arrow"),
      [
        { x: 100, y: 100 },
        { x: 110, y: 104 },
      ],
      true,
    );
    const arrow = state.doc.marks[0];
    if (arrow?.kind !== "arrow") throw new Error("no arrow");
    expect(arrow.to.x).toBeCloseTo(100 + Math.hypot(10, 4), 9);
    expect(arrow.to.y).toBeCloseTo(100, 9);
  });

  it("with Shift a rectangle becomes a square on the pointer's side", () => {
    const state = gesture(
      setup("rect"),
      [
        { x: 100, y: 100 },
        { x: 110, y: 96 },
      ],
      true,
    );
    expect(state.doc.marks[0]).toMatchObject({ rect: { x: 100, y: 90, width: 10, height: 10 } });
  });

  it("ignores other buttons and drops a marquee under 3 px at the release", () => {
    const store = setup("select");
    expect(press(store, input({ x: 1, y: 1 }, { button: 2 }))).toBeNull();
    expect(
      gesture(store, [
        { x: 10, y: 10 },
        { x: 12, y: 60 },
      ]).selection,
    ).toBeNull();
    expect(
      gesture(store, [
        { x: 10, y: 10 },
        { x: 13, y: 13 },
      ]).selection,
    ).toEqual({ x: 10, y: 10, width: 3, height: 3 });
  });

  it("places counters at the press, numbered, unselected and each one step", () => {
    const store = setup("counter");
    gesture(store, [
      { x: 10, y: 10 },
      { x: 90, y: 90 },
    ]);
    const state = gesture(store, [{ x: 200, y: 200 }]);
    expect(
      state.doc.marks.map((m) => (m.kind === "counter" ? [m.value, m.center.x] : null)),
    ).toEqual([
      [1, 10],
      [2, 200],
    ]);
    expect(state.selectedId).toBeNull();
    expect(state.past).toHaveLength(2);
  });
});

describe("text marks", () => {
  const text = (id: string, x: number): Mark => ({
    id,
    kind: "text",
    origin: { x, y: 10 },
    text: "alt",
    color: "#e5383b",
    size: 20,
    textStyle: "plain",
  });
  const boxes = (m: Mark) =>
    m.kind === "text" ? { x: m.origin.x, y: m.origin.y, width: 40, height: 25 } : undefined;

  it("a first press selects an unselected text, a second press of a double click opens it", () => {
    const store = setup("select", [text("t", 10)]);
    gesture(store, [{ x: 20, y: 20 }], false, { textBoxes: boxes });
    expect(store.getState()).toMatchObject({ selectedId: "t", editingId: null });
    gesture(store, [{ x: 20, y: 20 }], false, { textBoxes: boxes, multiClick: true });
    expect(store.getState().editingId).toBe("t");
  });

  it("opening another text stores the open box's text into its own mark first", () => {
    const store = setup("text", [text("a", 10), text("b", 200)]);
    store.dispatch({ type: "startEditing", id: "a" });
    gesture(store, [{ x: 210, y: 20 }], false, {
      textBoxes: boxes,
      multiClick: true,
      openText: () => "neu",
    });
    const state = store.getState();
    expect(state.doc.marks.map((m) => (m.kind === "text" ? m.text : ""))).toEqual(["neu", "alt"]);
    expect(state.editingId).toBe("b");
  });

  it("a new text on empty canvas is committed selected and opened, after storing the open one", () => {
    const store = setup("text", [text("a", 10)]);
    store.dispatch({ type: "startEditing", id: "a" });
    gesture(store, [{ x: 300, y: 200 }], false, { textBoxes: boxes, openText: () => "" });
    const state = store.getState();
    expect(state.doc.marks).toHaveLength(1);
    expect(state.doc.marks[0]).toMatchObject({
      kind: "text",
      text: "",
      origin: { x: 300, y: 200 },
    });
    expect(state.editingId).toBe(state.doc.marks[0]?.id);
  });
});

describe("click counting", () => {
  it.each([
    [
      "a second press within 500 ms and 4 px",
      [
        [0, 0, 0],
        [500, 4, 0],
      ],
      [1, 2],
    ],
    [
      "too late",
      [
        [0, 0, 0],
        [501, 0, 0],
      ],
      [1, 1],
    ],
    [
      "too far",
      [
        [0, 0, 0],
        [100, 4.1, 0],
      ],
      [1, 1],
    ],
    [
      "a triple click",
      [
        [0, 0, 0],
        [200, 1, 1],
        [400, 2, 2],
      ],
      [1, 2, 3],
    ],
  ] as const)("%s", (_name, presses, counts) => {
    const counter = createClickCounter();
    expect(presses.map(([t, x, y]) => counter.press(1, t, x, y))).toEqual(counts);
  });

  it("another pointer starts a new run", () => {
    const counter = createClickCounter();
    counter.press(1, 0, 0, 0);
    expect(counter.press(2, 10, 0, 0)).toBe(1);
  });
});
