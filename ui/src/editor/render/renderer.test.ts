import { describe, expect, it } from "vitest";
import { newDocument } from "../model/marks";
import type { EditorDocument, Mark, Rect } from "../model/types";
import { renderDocument, type RenderInput, type RenderUi } from "./renderer";
import { concealScratch, type DrawingSurface } from "./surface";
import { textBoxLookup } from "./text-boxes";
import { nodeHost, patternImage, pixelAt, pixels, samePixels } from "../../../tests/node-host";

const box = (x: number, y: number, width: number, height: number): Rect => ({
  x,
  y,
  width,
  height,
});
const image = patternImage(200, 150);
const docOf = (marks: Mark[], base: EditorDocument = newDocument(200, 150, 1)): EditorDocument => ({
  ...base,
  marks,
});

function render(
  doc: EditorDocument,
  options: { ui?: RenderUi; source?: DrawingSurface } = {},
): DrawingSurface {
  const surface = nodeHost.createSurface(doc.crop.width, doc.crop.height);
  if (surface === null) throw new Error("no canvas");
  const input: RenderInput = {
    doc,
    image: (options.source ?? image).canvas,
    viewScale: 1,
    ...(options.ui === undefined ? {} : { ui: options.ui }),
  };
  renderDocument(surface, input, nodeHost);
  return surface;
}

function solidImage(color: string, width = 200, height = 150): DrawingSurface {
  const surface = nodeHost.createSurface(width, height);
  if (surface === null) throw new Error("no canvas");
  surface.fillStyle = color;
  surface.fillRect(0, 0, width, height);
  return surface;
}

const conceal = (id: string, rect: Rect, mode: "pixelate" | "blur"): Mark => ({
  id,
  kind: "conceal",
  rect,
  mode,
});
const arrow: Mark = {
  id: "a",
  kind: "arrow",
  from: { x: 30, y: 60 },
  to: { x: 150, y: 60 },
  color: "#e5383b",
  size: 4,
  arrowStyle: "solid",
};

describe("conceals", () => {
  it("blurs the unannotated pixels where a blur overlaps an earlier pixelate", () => {
    const blur = conceal("b", box(60, 40, 100, 80), "blur");
    const pixelate = conceal("p", box(20, 20, 100, 80), "pixelate");
    const both = render(docOf([pixelate, blur]));
    const alone = render(docOf([blur]));
    expect(samePixels(pixels(both, 60, 40, 100, 80), pixels(alone, 60, 40, 100, 80))).toBe(true);
    // Outside the blur, the pixelate still shows, so the two drawings do differ.
    expect(pixels(both, 20, 20, 40, 20)).not.toEqual(pixels(alone, 20, 20, 40, 20));
  });

  it("turns a 3 x 3 conceal into one block in either mode", () => {
    for (const mode of ["pixelate", "blur"] as const) {
      const surface = render(docOf([conceal("c", box(10, 10, 3, 3), mode)]));
      const data = Array.from(pixels(surface, 10, 10, 3, 3));
      for (let i = 4; i < data.length; i += 4)
        expect(data.slice(i, i + 4)).toEqual(data.slice(0, 4));
      expect(data.slice(0, 4)).not.toEqual(pixelAt(render(docOf([])), 10, 10));
    }
  });

  it.each<[Rect, "pixelate" | "blur", number, [number, number]]>([
    [box(0, 0, 100, 50), "pixelate", 1, [13, 6]],
    [box(0, 0, 100, 50), "blur", 1, [17, 8]],
    [box(0, 0, 100, 50), "pixelate", 2, [6, 3]],
    [box(5, 5, 3, 3), "blur", 1, [1, 1]],
  ])("reduces %j (%s, scale %i) to %j", (rect, mode, scale, size) => {
    render(docOf([conceal("c", rect, mode)], newDocument(200, 150, scale)));
    const scratch = concealScratch(nodeHost);
    expect([scratch?.canvas.width, scratch?.canvas.height]).toEqual(size);
  });

  it("shows hard-edged blocks when pixelating", () => {
    // 100 x 50 at block size 8 is 13 x 6 blocks of about 7.7 x 8.3 pixels.
    const surface = render(docOf([conceal("c", box(0, 0, 100, 50), "pixelate")]));
    expect(pixelAt(surface, 1, 1)).toEqual(pixelAt(surface, 6, 7));
    expect(pixelAt(surface, 1, 1)).not.toEqual(pixelAt(surface, 9, 1));
  });

  it("draws an earlier arrow sharp on top of a later conceal", () => {
    const c = conceal("c", box(20, 20, 150, 80), "pixelate");
    expect(samePixels(pixels(render(docOf([arrow, c]))), pixels(render(docOf([c, arrow]))))).toBe(
      true,
    );
    expect(pixels(render(docOf([arrow, c])))).not.toEqual(pixels(render(docOf([c]))));
  });
});

describe("highlights and spotlights", () => {
  const highlight = (id: string, rect: Rect): Mark => ({
    id,
    kind: "highlight",
    rect,
    color: "#ffe74c",
  });

  it("keeps black black under a highlight and darkens overlaps twice", () => {
    const black = render(docOf([highlight("h", box(0, 0, 50, 50))]), {
      source: solidImage("#000000"),
    });
    expect(pixelAt(black, 20, 20)).toEqual([0, 0, 0, 255]);
    const grey = render(
      docOf([highlight("h", box(0, 0, 50, 50)), highlight("i", box(25, 0, 50, 50))]),
      { source: solidImage("#808080") },
    );
    const single = pixelAt(grey, 10, 10);
    const overlap = pixelAt(grey, 30, 10);
    expect(single[2]).toBeLessThan(128);
    expect(overlap[2]).toBeLessThan(single[2] ?? 0);
  });

  it("dims the outside and the overlap of two spotlights alike and keeps their holes clear", () => {
    const white = solidImage("#ffffff");
    const spots: Mark[] = [
      { id: "s1", kind: "spotlight", rect: box(20, 20, 60, 60) },
      { id: "s2", kind: "spotlight", rect: box(50, 50, 60, 60) },
    ];
    const surface = render(docOf(spots), { source: white });
    const outside = pixelAt(surface, 150, 10);
    expect(outside[0]).toBeGreaterThan(100);
    expect(outside[0]).toBeLessThan(130);
    expect(outside[3]).toBe(255);
    expect(pixelAt(surface, 65, 65)).toEqual(outside);
    expect(pixelAt(surface, 30, 30)).toEqual([255, 255, 255, 255]);
    expect(pixelAt(surface, 100, 100)).toEqual([255, 255, 255, 255]);
    expect(pixelAt(render(docOf([]), { source: white }), 150, 10)).toEqual([255, 255, 255, 255]);
  });

  it("never dims marks", () => {
    const counter: Mark = {
      id: "c",
      kind: "counter",
      center: { x: 150, y: 100 },
      color: "#3a86ff",
      size: 4,
      value: 1,
    };
    const spot: Mark = { id: "s", kind: "spotlight", rect: box(0, 0, 10, 10) };
    const plain = render(docOf([counter]));
    const dimmed = render(docOf([spot, counter]));
    expect(pixelAt(dimmed, 150, 88)).toEqual(pixelAt(plain, 150, 88));
  });
});

describe("marks", () => {
  it("leaves out an arrow shorter than one pixel", () => {
    const tiny: Mark = { ...arrow, to: { x: 30.5, y: 60 } };
    expect(samePixels(pixels(render(docOf([tiny]))), pixels(render(docOf([]))))).toBe(true);
  });

  it("draws a text inside the box the hit test uses, also before any frame was drawn", () => {
    const label: Mark = {
      id: "t",
      kind: "text",
      origin: { x: 10, y: 20 },
      text: "Hallo\nzwei",
      color: "#3a86ff",
      size: 20,
      textStyle: "label",
    };
    const doc = docOf([label], newDocument(200, 150, 1.5));
    const found = textBoxLookup(doc.scale, nodeHost)(label);
    if (found === undefined) throw new Error("no box");
    expect(found).toMatchObject({ x: 10, y: 20, height: 2 * 1.25 * 30 + 2 * 0.35 * 30 });
    const surface = render(doc, { source: solidImage("#000000") });
    // The label's fill reaches the box's inner corners and stops at its right edge.
    const inside = pixelAt(surface, Math.floor(found.x + found.width - 3), Math.floor(found.y + 8));
    expect(inside.slice(0, 3)).toEqual([0x3a, 0x86, 0xff]);
    const beyond = pixelAt(surface, Math.ceil(found.x + found.width + 6), Math.floor(found.y + 8));
    expect(beyond.slice(0, 3)).toEqual([0, 0, 0]);
  });

  it("leaves out the text being edited", () => {
    const text: Mark = {
      id: "t",
      kind: "text",
      origin: { x: 10, y: 20 },
      text: "Hallo",
      color: "#111111",
      size: 20,
      textStyle: "label",
    };
    const ui: RenderUi = { editingId: "t", selectedId: null, selection: null };
    const surface = render(docOf([text]), { ui });
    expect(samePixels(pixels(surface), pixels(render(docOf([]))))).toBe(true);
  });

  it("puts the crop corner on the surface origin and cuts marks at its edge", () => {
    const highlight: Mark = {
      id: "h",
      kind: "highlight",
      rect: box(90, 40, 30, 20),
      color: "#9ad7ff",
    };
    const whole = docOf([highlight, arrow]);
    const surface = render({ ...whole, crop: box(100, 50, 50, 20) });
    expect(surface.canvas.width).toBe(50);
    expect(surface.canvas.height).toBe(20);
    // Exact away from the arrow; the arrow's own edge coverage depends on how much of it the
    // surface clips, so it is checked for presence only.
    expect(samePixels(pixels(surface, 0, 0, 20, 5), pixels(render(whole), 100, 50, 20, 5))).toBe(
      true,
    );
    const tip = pixelAt(surface, 45, 10);
    expect(tip[0]).toBeGreaterThan(180);
    expect(tip[1]).toBeLessThan(100);
  });

  it("stops at a mark of an unknown kind", () => {
    const bad = { id: "x", kind: "blob" } as unknown as Mark;
    expect(() => render(docOf([bad]))).toThrow('Unerwarteter Fall: {"id":"x","kind":"blob"}');
  });
});

describe("decorations", () => {
  const rect: Mark = {
    id: "r",
    kind: "rect",
    rect: box(40, 40, 60, 40),
    color: "#e5383b",
    size: 4,
    fill: "outline",
  };
  it("draws 8 x 8 view-pixel handles at every zoom", () => {
    for (const viewScale of [1, 2]) {
      const surface = nodeHost.createSurface(200, 150);
      if (surface === null) throw new Error("no canvas");
      const ui: RenderUi = { editingId: null, selectedId: "r", selection: null };
      renderDocument(surface, { doc: docOf([rect]), image: image.canvas, ui, viewScale }, nodeHost);
      const half = 4 / viewScale;
      // The handle's white middle and its outline, at the "se" corner.
      expect(pixelAt(surface, 100, 80)).toEqual([255, 255, 255, 255]);
      expect(pixelAt(surface, Math.floor(100 + half + 1), 80)).not.toEqual([255, 255, 255, 255]);
    }
  });
});
