import { loadImage } from "@napi-rs/canvas";
import { describe, expect, it } from "vitest";
import { newDocument } from "../model/marks";
import type { EditorDocument, Mark, Rect } from "../model/types";
import {
  createSurface,
  exportDocumentBmp,
  exportDocumentPng,
  recognitionRegion,
  regionPng,
} from "./export";
import { createPixelSampler } from "./sampler";
import { renderDocument } from "./renderer";
import type { DrawingSurface, SurfaceHost } from "./surface";
import { nodeHost, patternImage, pixels, samePixels } from "../../../tests/node-host";

const box = (x: number, y: number, width: number, height: number): Rect => ({
  x,
  y,
  width,
  height,
});

async function decode(png: Uint8Array): Promise<DrawingSurface> {
  const picture = await loadImage(png);
  const surface = createSurface(picture.width, picture.height, nodeHost);
  surface.drawImage(picture, 0, 0);
  return surface;
}

function pngSize(png: Uint8Array): [number, number] {
  const view = new DataView(png.buffer, png.byteOffset, png.byteLength);
  return [view.getUint32(16), view.getUint32(20)];
}

function differingBytes(a: Uint8ClampedArray, b: Uint8ClampedArray): number {
  let count = a.length === b.length ? 0 : Infinity;
  for (let i = 0; i < a.length; i += 1) if (a[i] !== b[i]) count += 1;
  return count;
}

describe("exportDocumentPng", () => {
  const image = patternImage(900, 600);
  const arrow: Mark = {
    id: "a",
    kind: "arrow",
    from: { x: 150, y: 100 },
    to: { x: 600, y: 100 },
    color: "#e5383b",
    size: 4,
    arrowStyle: "open",
  };
  const rect: Mark = {
    id: "r",
    kind: "rect",
    rect: box(120, 60, 100, 80),
    color: "#3a86ff",
    size: 4,
    fill: "outline",
  };
  const text: Mark = {
    id: "t",
    kind: "text",
    origin: { x: 130, y: 180 },
    text: "Gespeichert",
    color: "#ffffff",
    size: 14,
    textStyle: "label",
  };
  const doc: EditorDocument = { ...newDocument(900, 600, 2), marks: [arrow, rect, text] };

  it("has the crop's size whatever the scale", async () => {
    expect(pngSize(await exportDocumentPng(image.canvas, doc, nodeHost))).toEqual([900, 600]);
    const cropped = { ...doc, crop: box(100, 50, 300, 200) };
    expect(pngSize(await exportDocumentPng(image.canvas, cropped, nodeHost))).toEqual([300, 200]);
  });

  it("holds no marquee, frame or handles of a selected, edited document, but the edited text", async () => {
    const cropped = { ...doc, crop: box(100, 50, 300, 200) };
    const exported = pixels(await decode(await exportDocumentPng(image.canvas, cropped, nodeHost)));

    const bare = createSurface(300, 200, nodeHost);
    renderDocument(bare, { doc: cropped, image: image.canvas, viewScale: 1 }, nodeHost);
    expect(differingBytes(exported, pixels(bare))).toBe(0);

    // What the screen shows for the same state differs: handles, marquee and no text.
    const screen = createSurface(300, 200, nodeHost);
    const ui = { editingId: "t", selectedId: "r", selection: box(110, 60, 50, 50) };
    renderDocument(screen, { doc: cropped, image: image.canvas, ui, viewScale: 0.5 }, nodeHost);
    expect(differingBytes(exported, pixels(screen))).toBeGreaterThan(0);
    const handle = pixels(screen, 120 - 100 - 4, 60 - 50 - 4, 8, 8);
    const sameArea = pixels(bare, 120 - 100 - 4, 60 - 50 - 4, 8, 8);
    expect(differingBytes(handle, sameArea)).toBeGreaterThan(0);

    const withoutText = createSurface(300, 200, nodeHost);
    renderDocument(
      withoutText,
      {
        doc: { ...cropped, marks: [arrow, rect] },
        image: image.canvas,
        viewScale: 1,
      },
      nodeHost,
    );
    expect(differingBytes(exported, pixels(withoutText))).toBeGreaterThan(0);
  });
});

describe("exportDocumentBmp", () => {
  // An outline over a 90 x 60 picture, exported from the crop.
  const outlined = (crop: Rect): EditorDocument => ({
    ...newDocument(90, 60, 1),
    marks: [
      {
        id: "r",
        kind: "rect",
        rect: box(10, 5, 50, 40),
        color: "#3a86ff",
        size: 4,
        fill: "outline",
      },
    ],
    crop,
  });
  const viaPng = async (image: DrawingSurface, doc: EditorDocument) =>
    pixels(await decode(await exportDocumentPng(image.canvas, doc, nodeHost)));

  it("holds the pixels the PNG export holds, rows top first and alpha kept", async () => {
    // A picture with clear and half-clear parts, so a lost or premultiplied alpha shows.
    const image = patternImage(90, 60);
    image.clearRect(0, 0, 30, 60);
    image.fillStyle = "rgba(40, 200, 90, 0.3)";
    image.fillRect(5, 10, 20, 20);
    image.globalCompositeOperation = "destination-out";
    image.fillStyle = "rgba(0, 0, 0, 0.5)";
    image.fillRect(60, 0, 30, 30);
    const doc = outlined(box(2, 3, 80, 50));

    const bmp = exportDocumentBmp(image.canvas, doc, nodeHost);
    const drawn = createSurface(80, 50, nodeHost);
    renderDocument(drawn, { doc, image: image.canvas, viewScale: 1 }, nodeHost);
    const straight = pixels(drawn);
    expect(straight.some((v, i) => i % 4 === 3 && v > 0 && v < 255)).toBe(true);
    const at = new DataView(bmp.buffer).getUint32(10, true);
    expect(samePixels(new Uint8ClampedArray(bmp.subarray(at)), straight)).toBe(true);

    // Read by another decoder, it is the picture the PNG export gives.
    expect(samePixels(pixels(await decode(bmp)), await viaPng(image, doc))).toBe(true);
  });

  it("sends an opaque picture as padded 24-bit rows of the same pixels", async () => {
    const image = patternImage(90, 60);
    // 81 pixels: rows of 243 bytes padded to 244.
    const doc = outlined(box(2, 3, 81, 50));
    const bmp = exportDocumentBmp(image.canvas, doc, nodeHost);
    const view = new DataView(bmp.buffer);
    expect([view.getUint16(28, true), view.getUint32(10, true), bmp.length]).toEqual([
      24,
      54,
      54 + 244 * 50,
    ]);
    expect(samePixels(pixels(await decode(bmp)), await viaPng(image, doc))).toBe(true);
  });
});

describe("regionPng and recognitionRegion", () => {
  it("copies a region of the unannotated image one to one", async () => {
    const image = patternImage(120, 80);
    const region = box(17, 9, 40, 30);
    const copy = await decode(await regionPng(image.canvas, region, nodeHost));
    expect(copy.canvas.width).toBe(40);
    expect(differingBytes(pixels(copy), pixels(image, 17, 9, 40, 30))).toBe(0);
  });

  it.each<[string, Rect | null, Rect, Rect | null]>([
    ["no marquee reads the whole crop", null, box(100, 100, 500, 400), box(100, 100, 500, 400)],
    [
      "a fractional marquee is widened",
      box(10.4, 20.6, 100.2, 50.1),
      box(0, 0, 800, 600),
      box(10, 20, 101, 51),
    ],
    [
      "a marquee beyond the crop is cut to it",
      box(50, 50, 100, 100),
      box(100, 100, 500, 400),
      box(100, 100, 50, 50),
    ],
    ["a disjoint marquee reads nothing", box(700.5, 20.5, 10, 10), box(0, 0, 600, 400), null],
    ["a marquee of zero width reads nothing", box(20.5, 20, 0, 10), box(0, 0, 600, 400), null],
  ])("%s", (_name, marquee, crop, expected) => {
    expect(recognitionRegion(marquee, crop)).toEqual(expected);
  });
});

describe("createSurface", () => {
  it("rounds to whole pixels, at least 1 x 1", () => {
    const surface = createSurface(0.4, 2.5, nodeHost);
    expect([surface.canvas.width, surface.canvas.height]).toEqual([1, 3]);
  });
  it("fails with the German text when no context can be had", () => {
    const none: SurfaceHost = {
      createSurface: () => null,
      encodePng: () => Promise.resolve(new Uint8Array()),
    };
    expect(() => createSurface(10, 10, none)).toThrow("Zeichenfläche nicht verfügbar");
  });
});

describe("createPixelSampler", () => {
  it("reads the raw pixel at the floored point and nothing outside the image", () => {
    const image = nodeHost.createSurface(3, 2);
    if (image === null) throw new Error("no canvas");
    image.fillStyle = "#102030";
    image.fillRect(0, 0, 3, 2);
    image.fillStyle = "#aabbcc";
    image.fillRect(2, 1, 1, 1);
    const sampler = createPixelSampler(image.canvas, 3, 2, nodeHost);
    expect(sampler.at(2.5, 1.5)).toEqual({ r: 0xaa, g: 0xbb, b: 0xcc });
    expect(sampler.at(0, 0)).toEqual({ r: 0x10, g: 0x20, b: 0x30 });
    expect([sampler.at(-0.5, 0), sampler.at(3, 0), sampler.at(0, 2)]).toEqual([null, null, null]);
    const empty = createPixelSampler(image.canvas, 3, 2, {
      ...nodeHost,
      createSurface: () => null,
    });
    expect(empty.at(1, 1)).toBeNull();
  });

  it("reads an image taller than its band whole, and nothing once released", () => {
    // 4096 wide: bands of 512 rows, the last of 6.
    const image = nodeHost.createSurface(4096, 1030);
    if (image === null) throw new Error("no canvas");
    const rows: [number, string, { r: number; g: number; b: number }][] = [
      [511, "#010203", { r: 1, g: 2, b: 3 }],
      [512, "#040506", { r: 4, g: 5, b: 6 }],
      [1023, "#070809", { r: 7, g: 8, b: 9 }],
      [1029, "#0a0b0c", { r: 10, g: 11, b: 12 }],
    ];
    for (const [y, color] of rows) {
      image.fillStyle = color;
      image.fillRect(4000, y, 1, 1);
    }
    const sampler = createPixelSampler(image.canvas, 4096, 1030, nodeHost);
    expect(rows.map(([y]) => sampler.at(4000, y))).toEqual(rows.map(([, , rgb]) => rgb));
    sampler.release();
    expect(sampler.at(4000, 511)).toBeNull();
  });

  it("asks its host for a surface that is read often", () => {
    const image = nodeHost.createSurface(2, 2);
    if (image === null) throw new Error("no canvas");
    const asked: unknown[] = [];
    createPixelSampler(image.canvas, 2, 2, {
      ...nodeHost,
      createSurface: (width, height, use) => {
        asked.push(use);
        return nodeHost.createSurface(width, height);
      },
    });
    expect(asked).toEqual([{ readOften: true }]);
  });
});
