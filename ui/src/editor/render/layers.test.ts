import { describe, expect, it } from "vitest";
import { moveMark, resizeMark } from "../model/geometry";
import { newDocument } from "../model/marks";
import type { EditorDocument, Mark, Rect } from "../model/types";
import { createLayerCache } from "./layers";
import { renderDocument, type RenderInput, type RenderUi } from "./renderer";
import type { DrawingSurface, SurfaceHost } from "./surface";
import { nodeHost, patternImage, pixels, samePixels } from "../../../tests/node-host";

const box = (x: number, y: number, width: number, height: number): Rect => ({
  x,
  y,
  width,
  height,
});
const image = patternImage(240, 160);

const marks: Mark[] = [
  { id: "c1", kind: "conceal", rect: box(10, 10, 60, 40), mode: "pixelate" },
  {
    id: "a1",
    kind: "arrow",
    from: { x: 20, y: 120 },
    to: { x: 150, y: 30 },
    color: "#e5383b",
    size: 4,
    arrowStyle: "solid",
  },
  { id: "h1", kind: "highlight", rect: box(100, 100, 80, 20), color: "#ffe74c" },
  {
    id: "r1",
    kind: "rect",
    rect: box(120, 20, 60, 50),
    color: "#3a86ff",
    size: 4,
    fill: "outline",
  },
  { id: "s1", kind: "spotlight", rect: box(5, 5, 200, 140) },
  {
    id: "t1",
    kind: "text",
    origin: { x: 30, y: 60 },
    text: "Hallo\nWelt",
    color: "#fcbf49",
    size: 14,
    textStyle: "plain",
  },
  { id: "c2", kind: "conceal", rect: box(150, 90, 60, 50), mode: "blur" },
  { id: "k1", kind: "counter", center: { x: 200, y: 40 }, color: "#2a9d8f", size: 4, value: 1 },
  { id: "o1", kind: "oval", rect: box(60, 90, 50, 40), color: "#8338ec", size: 2, fill: "filled" },
  {
    id: "f1",
    kind: "freehand",
    points: [
      { x: 10, y: 150 },
      { x: 40, y: 140 },
      { x: 70, y: 152 },
      { x: 90, y: 130 },
    ],
    color: "#111111",
    size: 2,
  },
];
const base: EditorDocument = { ...newDocument(240, 160, 1), marks };

function sized(width: number, height: number): DrawingSurface {
  const made = nodeHost.createSurface(width, height);
  if (made === null) throw new Error("no canvas");
  return made;
}

const surface = (): DrawingSurface => sized(240, 160);

// Every surface the cache makes, and the screen, counting draws of the shot image's pass (the
// whole image at the corner): cached frames skip the passes below the drag.
function countingHost(): {
  host: SurfaceHost;
  imageDraws: () => number;
  screen: () => DrawingSurface;
} {
  let count = 0;
  const wrap = (target: DrawingSurface): DrawingSurface =>
    new Proxy(target, {
      get(obj, key) {
        const value = Reflect.get(obj, key, obj) as unknown;
        if (key === "drawImage") {
          return (...args: unknown[]) => {
            if (args[0] === image.canvas && args.length === 3) count += 1;
            return (value as (...a: unknown[]) => void).apply(obj, args);
          };
        }
        return typeof value === "function"
          ? (value as (...a: unknown[]) => unknown).bind(obj)
          : value;
      },
      set(obj, key, value) {
        return Reflect.set(obj, key, value, obj);
      },
    });
  const host: SurfaceHost = {
    createSurface: (w, h) => {
      const made = nodeHost.createSurface(w, h);
      return made === null ? null : wrap(made);
    },
    encodePng: (surface) => nodeHost.encodePng(surface),
  };
  return { host, imageDraws: () => count, screen: () => wrap(surface()) };
}

// The screen's pixels the frames copied boxes onto, and every other drawing on it.
function touching(target: DrawingSurface): {
  surface: DrawingSurface;
  copied: () => number;
  drew: () => number;
} {
  let copied = 0;
  let drew = 0;
  const drawing = ["fill", "stroke", "fillRect", "strokeRect", "fillText", "strokeText"];
  const surface = new Proxy(target, {
    get(obj, key) {
      const value = Reflect.get(obj, key, obj) as unknown;
      if (typeof value !== "function") return value;
      return (...args: unknown[]) => {
        if (key === "drawImage" && args.length === 9 && args[0] !== image.canvas)
          copied += (args[7] as number) * (args[8] as number);
        else if (key === "drawImage" || drawing.includes(String(key))) drew += 1;
        return (value as (...a: unknown[]) => unknown).apply(obj, args);
      };
    },
    set(obj, key, value) {
      return Reflect.set(obj, key, value, obj);
    },
  });
  return { surface, copied: () => copied, drew: () => drew };
}

function differingBytes(a: DrawingSurface, b: DrawingSurface): number {
  const x = pixels(a);
  const y = pixels(b);
  let count = x.length === y.length ? 0 : Infinity;
  for (let i = 0; i < x.length; i += 1) if (x[i] !== y[i]) count += 1;
  return count;
}

const input = (doc: EditorDocument, ui: RenderUi): RenderInput => ({
  doc,
  image: image.canvas,
  ui,
  viewScale: 1,
});

describe("drag layer cache", () => {
  it.each<[string, string, (m: Mark, step: number) => Mark]>([
    ["moving the topmost mark", "f1", (m, i) => moveMark(m, i * 3, -i * 2)],
    ["moving a mark in the middle", "r1", (m, i) => moveMark(m, -i * 4, i * 3)],
    ["resizing a conceal", "c2", (m, i) => resizeMark(m, "nw", { x: 150 - i * 7, y: 90 - i * 5 })],
    ["moving a spotlight", "s1", (m, i) => moveMark(m, i, i)],
    ["moving the lowest mark", "a1", (m, i) => moveMark(m, i * 5, i * 2)],
    ["moving a text under others", "t1", (m, i) => moveMark(m, i * 6, -i)],
    ["resizing an oval", "o1", (m, i) => resizeMark(m, "se", { x: 110 + i * 9, y: 130 - i * 4 })],
    ["moving a counter", "k1", (m, i) => moveMark(m, -i * 7, i * 4)],
    ["nothing but the decorations change", "k1", (m) => m],
  ])("gives frames equal to full redraws when %s", (_name, id, change) => {
    const counted = countingHost();
    const cache = createLayerCache(counted.host);
    const screen = { surface: counted.screen(), imageDraws: counted.imageDraws };
    const ui: RenderUi = { editingId: null, selectedId: id, selection: null };
    cache.render(screen.surface, input(base, ui), false);
    // The press: dragging, nothing moved yet.
    cache.render(screen.surface, input(base, ui), true);
    let doc = base;
    for (let step = 1; step <= 6; step += 1) {
      doc = { ...doc, marks: doc.marks.map((m) => (m.id === id ? change(m, step) : m)) };
      cache.render(screen.surface, input(doc, ui), true);
      const full = surface();
      renderDocument(full, input(doc, ui), nodeHost);
      expect(differingBytes(screen.surface, full)).toBe(0);
    }
    // The frame after the release, with the selection gone, starts from the layer too.
    const released: RenderUi = { ...ui, selectedId: null };
    cache.render(screen.surface, input(doc, released), false);
    const full = surface();
    renderDocument(full, input(doc, released), nodeHost);
    expect(differingBytes(screen.surface, full)).toBe(0);
    // Only the first frame and the press, which fills the cache below the selected mark, draw
    // the image; with a conceal or spotlight dragged, the image stays below the split too.
    expect(screen.imageDraws()).toBe(2);
  });

  it("draws only copies of the changed edges on the screen while a big outline moves", () => {
    // A 4K-like share at scale 2: an outline over 80 % of a picture much larger than its stroke.
    const [w, h] = [960, 600];
    const picture = sized(w, h);
    picture.drawImage(image.canvas, 0, 0, w, h);
    const sizedInput = (doc: EditorDocument, ui: RenderUi, viewScale = 1): RenderInput => ({
      doc,
      image: picture.canvas,
      ui,
      viewScale,
    });
    const outline: Mark = {
      id: "big",
      kind: "rect",
      rect: box(96, 60, 768, 480),
      color: "#e5383b",
      size: 4,
      fill: "outline",
    };
    const edge: Mark = { ...(marks[7] as Mark), id: "k2", center: { x: 860, y: 300 } } as Mark;
    const doc0: EditorDocument = { ...newDocument(w, h, 2), marks: [...marks, edge, outline] };
    const cache = createLayerCache(nodeHost);
    const screen = touching(sized(w, h));
    let ui: RenderUi = { editingId: null, selectedId: null, selection: null };
    cache.render(screen.surface, sizedInput(doc0, ui), false);
    ui = { ...ui, selectedId: "big" };
    cache.render(screen.surface, sizedInput(doc0, ui), true);
    const drawn = screen.drew();
    let doc = doc0;
    const steps: [string, (m: Mark) => Mark][] = [
      ["move", (m) => moveMark(m, 2, 1)],
      ["move", (m) => moveMark(m, 3, -2)],
      ["resize", (m) => resizeMark(m, "se", { x: 850, y: 520 })],
      ["resize", (m) => resizeMark(m, "nw", { x: 104, y: 70 })],
    ];
    for (const [, change] of steps) {
      doc = { ...doc, marks: doc.marks.map((m) => (m.id === "big" ? change(m) : m)) };
      const before = screen.copied();
      cache.render(screen.surface, sizedInput(doc, ui), true);
      // The edges' strips, old and new, with their handles: a small part of the outline's box.
      expect(screen.copied() - before).toBeLessThan(0.25 * w * h);
      const full = sized(w, h);
      renderDocument(full, sizedInput(doc, ui), nodeHost);
      expect(differingBytes(screen.surface, full)).toBe(0);
    }
    // Zooming out draws the handles larger.
    cache.render(screen.surface, sizedInput(doc, ui, 0.5), false);
    const zoomed = sized(w, h);
    renderDocument(zoomed, sizedInput(doc, ui, 0.5), nodeHost);
    expect(differingBytes(screen.surface, zoomed)).toBe(0);
    // After the first frame, the screen only got copies.
    expect(screen.drew()).toBe(drawn);
  });

  it("redraws in full when the document changes below the cached layer", () => {
    const cache = createLayerCache(nodeHost);
    const screen = surface();
    const ui: RenderUi = { editingId: null, selectedId: null, selection: null };
    const moved = (doc: EditorDocument, id: string, dx: number): EditorDocument => ({
      ...doc,
      marks: doc.marks.map((m) => (m.id === id ? moveMark(m, dx, 0) : m)),
    });
    cache.render(screen, input(base, ui), false);
    cache.render(screen, input(moved(base, "f1", 5), ui), true);
    cache.render(screen, input(moved(base, "f1", 10), ui), true);
    // An undo during the drag: a lower mark changes back and forth.
    const lower = moved(moved(base, "f1", 15), "a1", 20);
    cache.render(screen, input(lower, ui), true);
    const full = surface();
    renderDocument(full, input(lower, ui), nodeHost);
    expect(differingBytes(screen, full)).toBe(0);
    // And after the drag: an undo below the layer, outside any drag.
    const undone = moved(lower, "a1", -20);
    cache.render(screen, input(undone, ui), false);
    renderDocument(full, input(undone, ui), nodeHost);
    expect(differingBytes(screen, full)).toBe(0);
  });
});

describe("the last frame as export draws it", () => {
  const exported = (doc: EditorDocument): DrawingSurface => {
    const full = surface();
    renderDocument(full, { doc, image: image.canvas, viewScale: 1 }, nodeHost);
    return full;
  };

  it.each<[string, RenderUi]>([
    ["nothing is selected", { editingId: null, selectedId: null, selection: null }],
    ["a mark is selected", { editingId: null, selectedId: "r1", selection: null }],
    ["a stroke is selected", { editingId: null, selectedId: "f1", selection: null }],
    ["a marquee is drawn", { editingId: null, selectedId: null, selection: box(30, 20, 90, 70) }],
  ])("has the export's pixels without the decorations when %s", (_name, ui) => {
    const cache = createLayerCache(nodeHost);
    const screen = surface();
    cache.render(screen, input(base, ui), false);
    // A drag's frames before it, drawn partly from the layer and in boxes.
    const moved = {
      ...base,
      marks: base.marks.map((m) => (m.id === "k1" ? moveMark(m, 9, 4) : m)),
    };
    cache.render(screen, input(moved, ui), true);
    cache.render(screen, input(moved, ui), false);
    const frame = cache.exportFrame(screen, { doc: moved, image: image.canvas, viewScale: 1 });
    expect(frame).not.toBeNull();
    expect([frame?.width, frame?.height]).toEqual([240, 160]);
    const whole = { x0: 0, y0: 0, x1: 240, y1: 160 };
    const fresh = exported(moved);
    expect(samePixels(frame?.read(whole) ?? new Uint8ClampedArray(), pixels(fresh))).toBe(true);
    // Parts read on their own, across the decorations' edges too.
    const parts = [
      { x0: 25, y0: 15, x1: 100, y1: 90 },
      { x0: 0, y0: 0, x1: 50, y1: 50 },
      { x0: 230, y0: 150, x1: 240, y1: 160 },
    ];
    for (const part of parts) {
      const { x0, y0, x1, y1 } = part;
      const want = fresh.getImageData(x0, y0, x1 - x0, y1 - y0).data;
      expect(samePixels(frame?.read(part) ?? new Uint8ClampedArray(), want)).toBe(true);
    }
    // Taken from the canvas, which keeps its selection.
    expect(ui.selectedId === null || !samePixels(pixels(screen), pixels(exported(moved)))).toBe(
      true,
    );
  });

  it("is none unless the last frame drew every pass of this document", () => {
    const cache = createLayerCache(nodeHost);
    const screen = surface();
    const plain = { doc: base, image: image.canvas, viewScale: 1 };
    expect(cache.exportFrame(screen, plain)).toBeNull(); // nothing drawn yet
    // A text under editing is drawn by its box, not on the canvas.
    cache.render(
      screen,
      input(base, { editingId: "t1", selectedId: "t1", selection: null }),
      false,
    );
    expect(cache.exportFrame(screen, plain)).toBeNull();
    cache.render(
      screen,
      input(base, { editingId: null, selectedId: null, selection: null }),
      false,
    );
    expect(cache.exportFrame(screen, plain)).not.toBeNull();
    // A change the canvas has not drawn yet, and another image.
    const moved = {
      ...base,
      marks: base.marks.map((m) => (m.id === "a1" ? moveMark(m, 3, 0) : m)),
    };
    expect(cache.exportFrame(screen, { ...plain, doc: moved })).toBeNull();
    expect(
      cache.exportFrame(screen, { ...plain, image: patternImage(240, 160).canvas }),
    ).toBeNull();
  });

  it("is none after the surface was cleared, and the next frame draws it whole", () => {
    const cache = createLayerCache(nodeHost);
    const screen = surface();
    const plain = { doc: base, image: image.canvas, viewScale: 1 };
    const still = input(base, { editingId: null, selectedId: null, selection: null });
    cache.render(screen, still, false);
    // A canvas resized away and back to the size last drawn: its pixels are gone.
    screen.canvas.width = 240;
    cache.surfaceCleared();
    expect(cache.exportFrame(screen, plain)).toBeNull();
    cache.render(screen, still, false);
    expect(samePixels(pixels(screen), pixels(exported(base)))).toBe(true);
    expect(cache.exportFrame(screen, plain)).not.toBeNull();
  });
});
