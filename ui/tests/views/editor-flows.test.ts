// The editor and the pinned image in headless Chromium against the fake back end: gestures,
// keys, the export flows and the texts a user sees.
import { createCanvas, loadImage } from "@napi-rs/canvas";
import { beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import {
  FakeBackend,
  json,
  loadContract,
  percentDecode,
  pngSize,
  reject,
  type FakeReply,
  type FakeRequest,
} from "../fake-backend";
import { samePixels } from "../node-host";
import { emit, viewSuite } from "./harness";

let fake: FakeBackend;
let answers: Partial<Record<string, (call: FakeRequest) => FakeReply>>;

function solidPng(width: number, height: number, color: string): Uint8Array {
  const canvas = createCanvas(width, height);
  const ctx = canvas.getContext("2d");
  ctx.fillStyle = color;
  ctx.fillRect(0, 0, width, height);
  return new Uint8Array(canvas.toBuffer("image/png"));
}

const screen = solidPng(1920, 1080, "#336699");

interface Pixels {
  width: number;
  height: number;
  data: Uint8ClampedArray;
}

async function decoded(bytes: Uint8Array): Promise<Pixels> {
  const image = await loadImage(bytes);
  const ctx = createCanvas(image.width, image.height).getContext("2d");
  ctx.drawImage(image, 0, 0);
  return {
    width: image.width,
    height: image.height,
    data: ctx.getImageData(0, 0, image.width, image.height).data,
  };
}

interface PatchParams {
  shot: number;
  crop: { x: number; y: number; width: number; height: number };
  boxes: { x: number; y: number; width: number; height: number }[];
  alpha: boolean;
}

// The image an export makes, as the back end makes it: a whole image read by a decoder of any
// format it reads, or the boxes' pixels written over the crop of the shot it holds.
async function exported(call: FakeRequest | undefined): Promise<Pixels> {
  if (call?.command !== "export_patches") return decoded(body(call));
  const { shot, crop, boxes, alpha } = params(call) as PatchParams;
  const base = await decoded(fake.shots.get(shot)!.png);
  const data = new Uint8ClampedArray(crop.width * crop.height * 4);
  for (let y = 0; y < crop.height; y += 1) {
    const from = ((crop.y + y) * base.width + crop.x) * 4;
    data.set(base.data.subarray(from, from + crop.width * 4), y * crop.width * 4);
  }
  const pixels = body(call);
  let at = 0;
  for (const box of boxes)
    for (let y = box.y; y < box.y + box.height; y += 1)
      for (let x = box.x; x < box.x + box.width; x += 1, at += alpha ? 4 : 3) {
        const to = (y * crop.width + x) * 4;
        data.set(pixels.subarray(at, at + 3), to);
        data[to + 3] = alpha ? (pixels[at + 3] as number) : 255;
      }
  expect(at).toBe(pixels.length);
  return { width: crop.width, height: crop.height, data };
}

const topLeft = (image: Pixels) => Array.from(image.data.subarray(0, 4));

const open = viewSuite();

beforeEach(() => {
  fake = new FakeBackend(loadContract());
  answers = {
    export_image: () => json("null"),
    export_patches: () => json("null"),
    close_window: () => json("null"),
    open_images: () => json("null"),
    pin_image: () => json("null"),
    run_action: () => json("null"),
  };
  fake.answerWith = (call) => answers[call.command]?.(call) ?? null;
});

const calls = (command: string) => fake.requests.filter((call) => call.command === command);
// The editor's exports in order, whole images and boxes over the shot alike.
const exports = () =>
  fake.requests.filter(
    (call) => call.command === "export_image" || call.command === "export_patches",
  );
const targetOf = (call: FakeRequest | undefined) =>
  (params(call!) as { target: { kind: string } }).target.kind;
const params = (call: FakeRequest) => JSON.parse(percentDecode(call.xParams ?? "")) as unknown;
const args = (call: FakeRequest | undefined): unknown =>
  JSON.parse(call?.payload.kind === "json" ? call.payload.text : "null");
const sameBytes = (a: Uint8Array, b: Uint8Array) =>
  a.length === b.length && a.every((byte, i) => byte === b[i]);
const body = (call: FakeRequest | undefined): Uint8Array => {
  if (call?.payload.kind !== "bytes") throw new Error("no raw body");
  return call.payload.bytes;
};

async function openEditor(
  png: Uint8Array = screen,
  scale = 1,
): Promise<{ page: Page; errors: string[] }> {
  const info = fake.addShot(png, scale);
  fake.current = info.id;
  const view = await open(fake, "editor");
  await view.page.locator(".canvas").waitFor();
  return view;
}

// Client coordinates of a document point on the canvas. In the 800 px wide test window the
// options panel floats over the left of the stage, so gestures stay right of x 900.
async function at(page: Page, x: number, y: number): Promise<[number, number]> {
  const box = await page.locator(".canvas").boundingBox();
  const size = await page
    .locator(".canvas")
    .evaluate((c) => [(c as HTMLCanvasElement).width, (c as HTMLCanvasElement).height]);
  if (box === null || size[0] === undefined || size[1] === undefined) throw new Error("no canvas");
  return [box.x + (x * box.width) / size[0], box.y + (y * box.height) / size[1]];
}

async function dragOnCanvas(page: Page, from: [number, number], to: [number, number]) {
  const start = await at(page, ...from);
  const end = await at(page, ...to);
  await page.mouse.move(...start);
  await page.mouse.down();
  await page.mouse.move((start[0] + end[0]) / 2, (start[1] + end[1]) / 2);
  await page.mouse.move(...end);
  await page.mouse.up();
}

async function drawRectangle(page: Page) {
  await page.keyboard.press("r");
  await dragOnCanvas(page, [1000, 300], [1700, 900]);
  await expect.poll(() => page.locator(".count").textContent()).toBe("Markierungen 1");
}

describe("export flows", () => {
  it("copies the annotated crop with Ctrl+Shift+C, then closes the window", async () => {
    const { page, errors } = await openEditor();
    await drawRectangle(page);
    await page.keyboard.press("Control+Shift+C");
    await expect.poll(() => calls("close_window").length).toBe(1);
    // Only the boxes the rectangle inks, over the shot the back end holds.
    const [copy] = exports();
    expect(copy?.command).toBe("export_patches");
    const sent = params(copy!) as PatchParams & { scale: number; target: unknown };
    expect(sent).toMatchObject({
      scale: 1,
      target: { kind: "copy" },
      shot: fake.current,
      alpha: false,
    });
    expect(sent.crop).toEqual({ x: 0, y: 0, width: 1920, height: 1080 });
    expect(body(copy).length).toBeLessThan(1920 * 1080);
    // The screen's colour, opaque: channels and alpha as drawn.
    const image = await exported(copy);
    expect([image.width, image.height, topLeft(image)]).toEqual([
      1920,
      1080,
      [0x33, 0x66, 0x99, 255],
    ]);
    expect(fake.requests.indexOf(copy!)).toBeLessThan(
      fake.requests.indexOf(calls("close_window")[0]!),
    );
    expect(errors).toEqual([]);
    await page.close();
  });

  it("copies from the canvas's frame the pixels a fresh drawing gives, without the selection", async () => {
    const { page } = await openEditor();
    await drawRectangle(page); // selected: its frame and handles are on the canvas
    await page.keyboard.press("Control+p"); // the pin draws the document anew
    await expect.poll(() => calls("pin_image").length).toBe(1);
    await page.keyboard.press("Control+Shift+C");
    await expect.poll(() => exports().length).toBe(1);
    const copied = await exported(exports()[0]);
    const fresh = await decoded(body(calls("pin_image")[0]));
    expect(copied.data.length).toBe(1920 * 1080 * 4);
    expect(samePixels(copied.data, fresh.data)).toBe(true);
    await page.close();
  });

  it("a copy pressed while the reduced first look shows waits for the full image", async () => {
    const view = await open(fake, "editor");
    const release = fake.hold("shot_png");
    const info = fake.addShot(screen, 1);
    await emit(view.page, "shot-ready", info);
    await view.page.locator("img.first-look").waitFor();
    await view.page.keyboard.press("Control+Shift+C");
    // A round trip through the page: the key has been handled by now.
    await view.page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
    expect(exports()).toHaveLength(0);
    release();
    await expect.poll(() => calls("close_window").length).toBe(1);
    expect(await exported(exports()[0])).toMatchObject({ width: 1920, height: 1080 });
    expect(view.errors).toEqual([]);
    await view.page.close();
  });

  it("Escape with escCopies and escSaves copies, saves and closes, in that order, with one image", async () => {
    fake.settings = { ...fake.settings, escCopies: true, escSaves: true };
    answers.export_patches = (call) => json(targetOf(call) === "save" ? '"/tmp/a.png"' : "null");
    const { page } = await openEditor();
    await drawRectangle(page);
    await page.keyboard.press("Escape"); // deselects the new rectangle
    await page.keyboard.press("Escape");
    await expect.poll(() => calls("close_window").length).toBe(1);
    const sequence = fake.requests
      .filter((call) => call.command === "export_patches" || call.command === "close_window")
      .map((call) => (call.command === "close_window" ? "close" : targetOf(call)));
    expect(sequence).toEqual(["copy", "save", "close"]);
    const [copy, save] = exports();
    expect(sameBytes(body(copy), body(save))).toBe(true);
    expect(percentDecode(copy!.xParams!).replace('"copy"', '"save"')).toBe(
      percentDecode(save!.xParams!),
    );
    await page.close();
  });

  it("a crop undone and redone one task apart is drawn at once, and copied with its marks", async () => {
    const { page, errors } = await openEditor();
    await drawRectangle(page);
    await page.keyboard.press("v");
    await dragOnCanvas(page, [900, 200], [1800, 1000]);
    await page.keyboard.press("Enter");
    await expect
      .poll(() => page.locator(".canvas").evaluate((c) => (c as HTMLCanvasElement).width))
      .toBeLessThan(1000);
    // Back to the full image and to the crop again before a frame is drawn; the canvas is read
    // before the next frame too: it never shows an empty frame.
    const shown = await page.evaluate(async () => {
      const press = (key: string) =>
        window.dispatchEvent(new KeyboardEvent("keydown", { key, ctrlKey: true, bubbles: true }));
      press("z");
      await new Promise((resolve) => setTimeout(resolve, 0));
      press("y");
      await new Promise<void>((resolve) => queueMicrotask(resolve));
      const canvas = document.querySelector("canvas")!;
      const context = canvas.getContext("2d")!;
      return [canvas.width, Array.from(context.getImageData(0, 0, 1, 1).data)];
    });
    expect(shown[0]).toBeLessThan(1000);
    expect(shown[1]).toEqual([0x33, 0x66, 0x99, 255]);
    await page.keyboard.press("Control+p"); // the pin draws the document anew
    await expect.poll(() => calls("pin_image").length).toBe(1);
    await page.keyboard.press("Control+Shift+C");
    await expect.poll(() => exports().length).toBe(1);
    expect(exports()[0]?.command).toBe("export_patches");
    const copied = await exported(exports()[0]);
    const fresh = await decoded(body(calls("pin_image")[0]));
    expect([copied.width, copied.height]).toEqual([fresh.width, fresh.height]);
    expect(samePixels(copied.data, fresh.data)).toBe(true);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("copies a spotlit image whole: the spotlight dims all the rest", async () => {
    const { page } = await openEditor();
    await page.keyboard.press("s");
    await dragOnCanvas(page, [1000, 300], [1300, 500]);
    await expect.poll(() => page.locator(".count").textContent()).toBe("Markierungen 1");
    await page.keyboard.press("Control+Shift+C");
    await expect.poll(() => calls("close_window").length).toBe(1);
    expect(exports().map((call) => call.command)).toEqual(["export_image"]);
    expect(await exported(exports()[0])).toMatchObject({ width: 1920, height: 1080 });
    await page.close();
  });

  it("boxes over a shot the back end has dropped go again as the whole image", async () => {
    answers.export_patches = () => reject("Bild ist nicht mehr vorhanden");
    const { page, errors } = await openEditor();
    await drawRectangle(page);
    await page.keyboard.press("Control+p"); // the pin draws the document anew
    await expect.poll(() => calls("pin_image").length).toBe(1);
    await page.keyboard.press("Control+Shift+C");
    await expect.poll(() => calls("close_window").length).toBe(1);
    expect(exports().map((call) => call.command)).toEqual(["export_patches", "export_image"]);
    const whole = await exported(exports()[1]);
    expect(samePixels(whole.data, (await decoded(body(calls("pin_image")[0]))).data)).toBe(true);
    expect(await page.locator(".toast").count()).toBe(0);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("a rejected copy shows its text and leaves the window open", async () => {
    answers.export_patches = () => reject("Die Zwischenablage ist nicht verfügbar");
    const { page } = await openEditor();
    await page.keyboard.press("Control+Shift+C");
    await expect
      .poll(() => page.locator(".toast").textContent())
      .toBe("Die Zwischenablage ist nicht verfügbar");
    expect(calls("close_window")).toEqual([]);
    await page.close();
  });

  it("a refused save shows its whole text, folder and all, inside the window", async () => {
    const text =
      "Speichern fehlgeschlagen: /media/anna/USB-STICK/Bildschirmfotos/Aufnahmen aus der Besprechung: Read-only file system";
    answers.export_patches = () => reject(text);
    fake.current = fake.addShot(screen, 1).id;
    const { page } = await open(fake, "editor", "", { size: { width: 640, height: 480 } });
    await page.locator(".canvas").waitFor();
    await page.keyboard.press("Control+s");
    const toast = page.locator(".toast");
    await expect.poll(() => toast.textContent()).toBe(text);
    const box = await toast.evaluate((node) => ({
      cut: node.scrollWidth > node.clientWidth,
      left: node.getBoundingClientRect().left,
      right: node.getBoundingClientRect().right,
      width: document.documentElement.clientWidth,
    }));
    expect(box.cut).toBe(false);
    expect(box.left).toBeGreaterThanOrEqual(0);
    expect(box.right).toBeLessThanOrEqual(box.width);
    await page.close();
  });

  it.each([
    [
      "C:\\Bilder\\Tovrin 2026-12-16 um 10.00.00.png",
      "Gespeichert: Tovrin 2026-12-16 um 10.00.00.png",
    ],
    ["/home/a/Bilder/Tovrin 1.png", "Gespeichert: Tovrin 1.png"],
    ["Tovrin.png", "Gespeichert: Tovrin.png"],
  ])("a save answered with %s toasts the name alone", async (path, toast) => {
    answers.export_patches = () => json(JSON.stringify(path));
    const { page } = await openEditor();
    await page.keyboard.press("Control+s");
    await expect.poll(() => page.locator(".toast").textContent()).toBe(toast);
    expect(params(exports()[0]!)).toMatchObject({ scale: 1, target: { kind: "save" } });
    await page.close();
  });

  it("save-as exports to the chosen path; a cancelled dialog does nothing", async () => {
    let chosen: string | null = "/tmp/Bild ä.jpg";
    answers["plugin:dialog|save"] = () => json(JSON.stringify(chosen));
    answers.export_patches = (call) =>
      json(JSON.stringify((params(call) as { target: { path: string } }).target.path));
    const { page } = await openEditor();
    await page.keyboard.press("Control+Shift+S");
    await expect.poll(() => page.locator(".toast").textContent()).toBe("Gespeichert: Bild ä.jpg");
    const [dialog] = calls("plugin:dialog|save");
    expect(args(dialog)).toEqual({
      options: {
        defaultPath: "Tovrin.png",
        filters: [{ name: "Bild", extensions: ["png", "jpg"] }],
      },
    });
    expect(params(exports()[0]!)).toMatchObject({
      scale: 1,
      target: { kind: "saveAs", path: "/tmp/Bild ä.jpg" },
    });
    chosen = null;
    await page.keyboard.press("Control+Shift+S");
    await expect.poll(() => calls("plugin:dialog|save").length).toBe(2);
    await page.waitForTimeout(50);
    expect(exports()).toHaveLength(1);
    await page.close();
  });

  it("recognises the marquee within the crop, without the marks", async () => {
    answers.recognize_text = () => json('{"found":"text","text":"Hallo\\nWelt"}');
    const { page } = await openEditor();
    await drawRectangle(page);
    await page.keyboard.press("v");
    await dragOnCanvas(page, [900, 150], [2100, 600]);
    await page.keyboard.press("Control+Shift+T");
    await expect.poll(() => page.locator(".toast").textContent()).toBe("Text kopiert: Hallo Welt");
    const [call] = calls("recognize_text");
    expect(params(call!)).toEqual({ scale: 1 });
    const png = body(call);
    const { width, height } = pngSize(png);
    expect(Math.abs(width - 1020)).toBeLessThanOrEqual(2);
    expect(Math.abs(height - 450)).toBeLessThanOrEqual(2);
    const image = await loadImage(png);
    const canvas = createCanvas(width, height);
    canvas.getContext("2d").drawImage(image, 0, 0);
    const data = canvas.getContext("2d").getImageData(0, 0, width, height).data;
    let foreign = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i] !== 0x33 || data[i + 1] !== 0x66 || data[i + 2] !== 0x99) foreign += 1;
    }
    expect(foreign).toBe(0);
    await page.close();
  });
});

describe("keys and focus", () => {
  const railButton = (page: Page, name: string) => page.getByRole("button", { name, exact: true });

  async function chooseCustomColour(page: Page, colour: string) {
    await page.keyboard.press("a");
    await page.locator(".custom input[type=color]").fill(colour);
    await expect.poll(() => page.evaluate(() => document.activeElement?.tagName)).toBe("INPUT");
  }

  it.each<[string, (page: Page) => Promise<void>, (page: Page) => Promise<unknown>, unknown]>([
    [
      "R picks the rectangle",
      (page) => page.keyboard.press("r"),
      (page) => railButton(page, "Rechteck (R)").getAttribute("aria-pressed"),
      "true",
    ],
    [
      "Ctrl+Shift+C copies",
      (page) => page.keyboard.press("Control+Shift+C"),
      () => Promise.resolve(calls("close_window").length),
      1,
    ],
    [
      "the copy event copies",
      (page) => page.keyboard.press("Control+c"),
      () => Promise.resolve(calls("close_window").length),
      1,
    ],
    [
      "Escape closes",
      (page) => page.keyboard.press("Escape"),
      () => Promise.resolve(calls("close_window").length),
      1,
    ],
  ])("after the custom colour field, %s", async (_name, act, observe, expected) => {
    const { page, errors } = await openEditor();
    await chooseCustomColour(page, "#1e90ff");
    await act(page);
    await expect.poll(() => observe(page)).toEqual(expected);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("a press on the canvas takes the keys back from a control", async () => {
    const { page } = await openEditor();
    await chooseCustomColour(page, "#1e90ff");
    await page.mouse.click(...(await at(page, 1500, 500)));
    expect(await page.evaluate(() => document.activeElement === document.body)).toBe(true);
    await page.close();
  });

  it("Enter that crops does not press the toolbar button that has the focus", async () => {
    const { page } = await openEditor();
    await dragOnCanvas(page, [1000, 300], [1400, 600]);
    const size = page.locator(".statusbar button").nth(1);
    const marquee = (await size.getAttribute("aria-label"))?.replace("Auswahl", "Bildgröße");
    expect(marquee).toMatch(/^Bildgröße \d+×\d+ pt$/u);
    await page.getByRole("button", { name: "Anpinnen (Strg+P)" }).focus();
    await page.keyboard.press("Enter");
    // Cropped to the marquee, whose fractional edges are rounded outwards by at most a pixel.
    await expect.poll(() => size.getAttribute("aria-label")).not.toContain("1920×1080");
    expect(await size.getAttribute("aria-label")).toMatch(/^Bildgröße \d+×\d+ pt$/u);
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(calls("pin_image")).toEqual([]);
    await page.close();
  });

  it("Tab copies the colour under the pointer and toasts it; off the canvas it copies nothing", async () => {
    answers.copy_text = () => json("null");
    const { page } = await openEditor();
    await page.mouse.move(...(await at(page, 1500, 500)));
    await page.keyboard.press("Tab");
    await expect.poll(() => page.locator(".toast").textContent()).toBe("#336699 kopiert");
    expect(calls("copy_text").map(args)).toEqual([{ text: "#336699" }]);
    await page.mouse.move(1, 1);
    await page.keyboard.press("Tab");
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(calls("copy_text")).toHaveLength(1);
    await page.close();
  });
});

describe("pointers", () => {
  type Step = [type: "down" | "move" | "up", pointerId: number, x: number, y: number];

  async function pointerSteps(page: Page, steps: readonly Step[]) {
    const points: [string, number, number, number][] = [];
    for (const [type, id, x, y] of steps) points.push([type, id, ...(await at(page, x, y))]);
    await page.evaluate((events) => {
      const canvas = document.querySelector(".canvas")!;
      for (const [type, pointerId, clientX, clientY] of events) {
        canvas.dispatchEvent(
          new PointerEvent(`pointer${type}`, {
            bubbles: true,
            cancelable: true,
            clientX,
            clientY,
            button: type === "move" ? -1 : 0,
            pointerId,
            isPrimary: pointerId === 1,
          }),
        );
      }
    }, points);
  }

  // The mark count now and after each undo that follows.
  async function countsThroughUndo(page: Page, undos: number): Promise<string[]> {
    const counts = [(await page.locator(".count").textContent()) ?? ""];
    for (let i = 0; i < undos; i += 1) {
      await page.keyboard.press("Control+z");
      counts.push((await page.locator(".count").textContent()) ?? "");
    }
    return counts;
  }

  it.each<[string, Step[], number[]]>([
    [
      "a second press ends the running drag as its release would",
      [
        ["down", 1, 1000, 300],
        ["move", 1, 1300, 600],
        ["down", 2, 1500, 300],
        ["move", 2, 1800, 600],
        ["up", 2, 1800, 600],
        ["up", 1, 1300, 600],
      ],
      [2, 1, 0],
    ],
    [
      "another pointer's moves do not drive the drag",
      [
        ["down", 1, 1000, 300],
        ["move", 1, 1300, 600],
        ["move", 2, 1000, 300],
        ["up", 1, 1000, 300],
      ],
      [1, 0],
    ],
    [
      "another pointer's release does not end the drag",
      [
        ["down", 1, 1000, 300],
        ["up", 2, 1000, 300],
        ["move", 1, 1300, 600],
        ["up", 1, 1300, 600],
      ],
      [1, 0],
    ],
  ])("%s", async (_name, steps, counts) => {
    const { page } = await openEditor();
    await page.keyboard.press("r");
    await pointerSteps(page, steps);
    expect(await countsThroughUndo(page, counts.length - 1)).toEqual(
      counts.map((n) => `Markierungen ${n}`),
    );
    await page.close();
  });
});

describe("a shot announced again", () => {
  it.each<[string, string, string, string[]]>([
    ["copy", "Control+Shift+C", "close_window", []],
    ["save", "Control+s", "export_patches", ["Gespeichert"]],
    ["pin", "Control+p", "pin_image", []],
  ])("%s exports the image on show", async (_name, key, command, toasts) => {
    const shot = fake.addShot(solidPng(400, 300, "#336699"), 1);
    fake.current = shot.id;
    const { page, errors } = await open(fake, "editor");
    await page.locator(".canvas").waitFor();
    await emit(page, "shot-ready", shot);
    await expect.poll(() => calls("shot_png").length).toBe(2);
    // The replaced copy is released once the new one is on show.
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 100)));
    await page.keyboard.press(key);
    await expect.poll(() => calls(command).length).toBe(1);
    const [sent] = [...exports(), ...calls("pin_image")];
    expect(await exported(sent)).toMatchObject({ width: 400, height: 300 });
    await expect.poll(() => page.locator(".toast").allTextContents()).toEqual(toasts);
    expect(errors).toEqual([]);
    await page.close();
  });
});

// The window's visibility as the test sets it, and every bitmap and canvas the page makes.
async function watchSurfaces(page: Page): Promise<void> {
  await page.addInitScript(() => {
    const host = window as unknown as Record<string, unknown>;
    const bitmaps: ImageBitmap[] = [];
    const canvases: HTMLCanvasElement[] = [];
    const create = window.createImageBitmap.bind(window);
    let asked = 0;
    window.createImageBitmap = (async (...args: Parameters<typeof createImageBitmap>) => {
      asked += 1;
      const bitmap = await create(...args);
      bitmaps.push(bitmap);
      return bitmap;
    }) as typeof createImageBitmap;
    const createElement = document.createElement.bind(document);
    document.createElement = (name: string, options?: ElementCreationOptions) => {
      const element = createElement(name, options);
      if (element instanceof HTMLCanvasElement) canvases.push(element);
      return element;
    };
    // The page's own elements, the editor's canvas among them, are made this way.
    const createElementNS = document.createElementNS.bind(document) as (
      namespace: string | null,
      name: string,
      options?: ElementCreationOptions,
    ) => Element;
    document.createElementNS = ((
      namespace: string | null,
      name: string,
      options?: ElementCreationOptions,
    ) => {
      const element = createElementNS(namespace, name, options);
      if (element instanceof HTMLCanvasElement) canvases.push(element);
      return element;
    }) as typeof document.createElementNS;
    // Closed bitmaps are 0 x 0; what the page's canvases hold, on screen and off.
    host["__bitmapsAsked"] = () => asked;
    host["__bitmapPixels"] = () => bitmaps.reduce((sum, b) => sum + b.width * b.height, 0);
    host["__heldPixels"] = () =>
      bitmaps.reduce((sum, b) => sum + b.width * b.height, 0) +
      [...canvases, ...document.querySelectorAll("canvas")].reduce(
        (sum, c) => sum + c.width * c.height,
        0,
      );
    let state: DocumentVisibilityState = "visible";
    Object.defineProperty(document, "visibilityState", { get: () => state });
    host["__setVisible"] = (visible: boolean) => {
      state = visible ? "visible" : "hidden";
      document.dispatchEvent(new Event("visibilitychange"));
    };
  });
}

describe("a hidden window", () => {
  it("gives back the canvases and bitmaps, and draws the same pixels when shown again", async () => {
    const shot = fake.addShot(screen, 1);
    fake.current = shot.id;
    const { page, errors } = await open(fake, "editor", "", { beforeLoad: watchSurfaces });
    await page.locator(".canvas").waitFor();
    await drawRectangle(page);
    // A move drags the rectangle: the drag keeps layers below it.
    await dragOnCanvas(page, [1000, 600], [1100, 650]);
    const pixels = () =>
      page.locator(".canvas").evaluate((c) => (c as HTMLCanvasElement).toDataURL());
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
    const before = await pixels();
    const held = () =>
      page.evaluate(() => (window as unknown as { __heldPixels: () => number }).__heldPixels());
    expect(await held()).toBeGreaterThan(2 * 1920 * 1080);
    const setVisible = (visible: boolean) =>
      page.evaluate(
        (v) => (window as unknown as { __setVisible: (v: boolean) => void }).__setVisible(v),
        visible,
      );

    await setVisible(false);
    await expect.poll(() => page.locator(".canvas").count()).toBe(0);
    // What is left is scratch of a few pixels.
    await expect.poll(held).toBeLessThan(1000);
    await expect.poll(() => page.locator(".count").textContent()).toBe("Markierungen 1");

    await setVisible(true);
    await page.locator(".canvas").waitFor();
    await expect.poll(pixels).toBe(before);
    expect(errors).toEqual([]);
    await page.close();
  });
  it("sends the whole image for boxes the back end dropped while the window hid meanwhile", async () => {
    answers.export_patches = () => reject("Bild ist nicht mehr vorhanden");
    const shot = fake.addShot(screen, 1);
    fake.current = shot.id;
    const { page, errors } = await open(fake, "editor", "", { beforeLoad: watchSurfaces });
    await page.locator(".canvas").waitFor();
    await drawRectangle(page);
    await page.keyboard.press("Control+p"); // the pin draws the document anew
    await expect.poll(() => calls("pin_image").length).toBe(1);
    const patches = fake.hold("export_patches");
    await page.keyboard.press("Control+s");
    await expect.poll(() => calls("export_patches").length).toBe(1);
    await page.evaluate(() =>
      (window as unknown as { __setVisible: (v: boolean) => void }).__setVisible(false),
    );
    await expect.poll(() => page.locator(".canvas").count()).toBe(0);
    patches();
    await expect.poll(() => calls("export_image").length).toBe(1);
    const whole = await exported(calls("export_image")[0]);
    expect(samePixels(whole.data, (await decoded(body(calls("pin_image")[0]))).data)).toBe(true);
    await expect.poll(() => page.locator(".toast").allTextContents()).toEqual(["Gespeichert"]);
    // The bitmap the export drew from is given back once it is done.
    const held = () =>
      page.evaluate(() => (window as unknown as { __bitmapPixels: () => number }).__bitmapPixels());
    await expect.poll(held).toBe(0);
    expect(errors).toEqual([]);
    await page.close();
  });
  it("decodes no bitmap again for a shot that a capture replaces while hidden", async () => {
    const first = fake.addShot(solidPng(400, 300, "#336699"), 1);
    fake.current = first.id;
    const { page, errors } = await open(fake, "editor", "", { beforeLoad: watchSurfaces });
    await page.locator(".canvas").waitFor();
    const setVisible = (visible: boolean) =>
      page.evaluate(
        (v) => (window as unknown as { __setVisible: (v: boolean) => void }).__setVisible(v),
        visible,
      );
    const asked = () =>
      page.evaluate(() => (window as unknown as { __bitmapsAsked: () => number }).__bitmapsAsked());
    await setVisible(false);
    await expect.poll(() => page.locator(".canvas").count()).toBe(0);
    const second = fake.addShot(solidPng(400, 300, "#993366"), 1);
    // The new shot's PNG comes slowly, as on a loaded machine: the replaced shot must not be
    // decoded while it is on its way, however long that takes.
    setTimeout(fake.hold("shot_png"), 1500);
    // A capture shows the window and announces its shot together.
    await page.evaluate((info) => {
      (window as unknown as { __setVisible: (v: boolean) => void }).__setVisible(true);
      const deliver = (window as unknown as { __ipc_event: (n: string, p: string) => void })
        .__ipc_event;
      deliver("shot-ready", JSON.stringify(info));
    }, second);
    // However long the new shot takes to load, the one it replaces is not decoded meanwhile;
    // once the new one shows, the replaced editor is gone and can decode nothing.
    await page.locator(`.editor[data-shot-id="${second.id}"] canvas`).waitFor();
    expect(await asked()).toBe(2);
    expect(errors).toEqual([]);
    await page.close();
  });
});

describe("an image many screens large", () => {
  it("is drawn, marks and all, on a canvas of about the screen's pixels", async () => {
    // 8192 × 4096: more than four 4K screens.
    const { page, errors } = await openEditor(solidPng(8192, 4096, "#336699"));
    const canvas = page.locator(".canvas");
    const box = await canvas.boundingBox();
    if (box === null) throw new Error("no canvas");
    const [width, height, ratio] = await canvas.evaluate((c) => [
      (c as HTMLCanvasElement).width,
      (c as HTMLCanvasElement).height,
      window.devicePixelRatio,
    ]);
    // Never fewer pixels than the screen shows of it, nor twice as many each way.
    expect(width).toBeGreaterThanOrEqual(Math.floor(box.width * ratio));
    expect(width).toBeLessThan(2 * box.width * ratio + 1);
    expect(width / height).toBeCloseTo(2, 2);
    const pixel = (fx: number, fy: number) =>
      canvas.evaluate(
        (c, [x, y]) => {
          const e = c as HTMLCanvasElement;
          const data = e
            .getContext("2d")!
            .getImageData(Math.floor(x! * e.width), Math.floor(y! * e.height), 1, 1).data;
          return Array.from(data);
        },
        [fx, fy],
      );
    await expect.poll(() => pixel(0.5, 0.5)).toEqual([0x33, 0x66, 0x99, 255]);
    // A highlight over the right half's middle: its inside is tinted, outside it is not.
    await page.keyboard.press("h");
    await page.mouse.move(box.x + 0.6 * box.width, box.y + 0.3 * box.height);
    await page.mouse.down();
    await page.mouse.move(box.x + 0.75 * box.width, box.y + 0.5 * box.height);
    await page.mouse.move(box.x + 0.9 * box.width, box.y + 0.7 * box.height);
    await page.mouse.up();
    await expect.poll(() => page.locator(".count").textContent()).toBe("Markierungen 1");
    await expect.poll(() => pixel(0.75, 0.5)).not.toEqual([0x33, 0x66, 0x99, 255]);
    expect(await pixel(0.75, 0.9)).toEqual([0x33, 0x66, 0x99, 255]);
    expect(errors).toEqual([]);
    await page.close();
  });
});

// The fit zoom of content of these points in the stage's room, its margins taken off.
function fitZoom(page: Page, width: number, height: number): Promise<number> {
  return page.locator(".stage").evaluate(
    (stage, [w, h]) => {
      const style = getComputedStyle(stage);
      const room = (size: number, a: string, b: string) => size - parseFloat(a) - parseFloat(b);
      const x = room(stage.clientWidth, style.paddingLeft, style.paddingRight);
      const y = room(stage.clientHeight, style.paddingTop, style.paddingBottom);
      return Math.min(1, (x - 64) / w!, (y - 64) / h!);
    },
    [width, height],
  );
}

describe("zoom", () => {
  it("steps one zoom level per Ctrl+wheel notch and keeps the point under the pointer", async () => {
    const { page } = await openEditor();
    const readout = page.locator(".statusbar button").nth(2);
    const percent = async () => parseInt((await readout.textContent()) ?? "", 10);
    const fit = await fitZoom(page, 1920, 1080);
    // The image point under the pointer, in image pixels.
    const under = async (x: number, y: number) => {
      const box = (await page.locator(".canvas").boundingBox())!;
      return [((x - box.x) * 1920) / box.width, ((y - box.y) * 1080) / box.height];
    };
    const pointer = await at(page, 1500, 700);
    await page.mouse.move(...pointer);
    let zoom = fit;
    for (const [deltaY, factor] of [
      [-100, 1.25],
      [-100, 1.25],
      [-120, 1.25],
      [100, 0.8],
    ] as const) {
      const before = await under(...pointer);
      await page.keyboard.down("Control");
      await page.mouse.wheel(0, deltaY);
      await page.keyboard.up("Control");
      zoom *= factor;
      await expect.poll(percent).toBe(Math.floor(zoom * 100 + 0.5));
      const after = await under(...pointer);
      // Past fit the canvas overflows the stage, which scrolls to keep the point in place.
      if (zoom > fit) {
        expect(Math.abs((after[0] ?? 0) - (before[0] ?? 0))).toBeLessThan(2 / zoom);
        expect(Math.abs((after[1] ?? 0) - (before[1] ?? 0))).toBeLessThan(2 / zoom);
      }
    }
    await page.close();
  });

  it("shows a fit value below 5 % as it is", async () => {
    // 2000 × 1200 pixels at scale 0.1: 20000 × 12000 points in a stage of a few hundred.
    const { page } = await openEditor(solidPng(2000, 1200, "#336699"), 0.1);
    const fit = await fitZoom(page, 20000, 12000);
    expect(fit).toBeLessThan(0.045);
    const zoom = page.locator(".statusbar button").nth(2);
    await expect.poll(() => zoom.textContent()).toBe(`${Math.floor(fit * 100 + 0.5)} %`);
    const box = await page.locator(".canvas").boundingBox();
    expect(box?.width).toBeCloseTo(20000 * fit, 0);
    await page.close();
  });
});

describe("editing", () => {
  async function placeText(page: Page, text: string) {
    await page.keyboard.press("t");
    await page.mouse.click(...(await at(page, 1200, 400)));
    await page.locator(".text-editor").waitFor();
    await page.keyboard.type(text);
    await page.keyboard.press("Escape");
    await page.locator(".text-editor").waitFor({ state: "detached" });
  }

  it("opens a text with a double click whether the second press says detail 0 or 2", async () => {
    const { page } = await openEditor();
    await placeText(page, "Hallo");
    await page.keyboard.press("v");
    const point = await at(page, 1220, 420);
    // Chromium's own double click: detail 0 on the second pointerdown.
    await page.mouse.dblclick(...point);
    await page.locator(".text-editor").waitFor();
    await page.keyboard.press("Escape");
    await page.locator(".text-editor").waitFor({ state: "detached" });
    await page.keyboard.press("Escape"); // deselect
    // WebKitGTK's: detail 2.
    await page.mouse.click(...point);
    await page.evaluate(([x, y]) => {
      const canvas = document.querySelector(".canvas")!;
      const init = {
        bubbles: true,
        cancelable: true,
        clientX: x,
        clientY: y,
        button: 0,
        pointerId: 1,
        isPrimary: true,
        detail: 2,
      };
      canvas.dispatchEvent(new PointerEvent("pointerdown", init));
      canvas.dispatchEvent(new PointerEvent("pointerup", init));
    }, point);
    await page.locator(".text-editor").waitFor();
    await page.close();
  });

  it("Super reported as key Super without metaKey, then Enter, ends editing", async () => {
    const { page } = await openEditor();
    await page.keyboard.press("t");
    await page.mouse.click(...(await at(page, 1200, 400)));
    await page.locator(".text-editor").waitFor();
    await page.keyboard.type("Zeile");
    await page.locator(".text-editor").evaluate((box) => {
      box.dispatchEvent(
        new KeyboardEvent("keydown", {
          key: "Super",
          code: "OSLeft",
          metaKey: false,
          bubbles: true,
        }),
      );
      box.dispatchEvent(
        new KeyboardEvent("keydown", {
          key: "Enter",
          code: "Enter",
          metaKey: false,
          bubbles: true,
          cancelable: true,
        }),
      );
    });
    await page.locator(".text-editor").waitFor({ state: "detached" });
    expect(await page.locator(".count").textContent()).toBe("Markierungen 1");
    await page.close();
  });

  it("hands three dropped paths to open_images", async () => {
    const { page } = await openEditor();
    await emit(page, "file-drop", { type: "drop", paths: ["/a/1.png", "/a/2.png", "/a/3.png"] });
    await expect.poll(() => calls("open_images").length).toBe(1);
    expect(args(calls("open_images")[0])).toEqual({
      paths: ["/a/1.png", "/a/2.png", "/a/3.png"],
    });
    await page.close();
  });
});

describe("texts", () => {
  it("shows the editor's German texts", async () => {
    const { page } = await openEditor(solidPng(2400, 1600, "#000000"), 2);
    const titles = await page
      .locator("[title]")
      .evaluateAll((nodes) => nodes.map((node) => node.getAttribute("title")));
    expect(titles).toEqual(
      expect.arrayContaining([
        "Widerrufen (Strg+Z)",
        "Wiederholen (Strg+Umschalt+Z)",
        "Anpinnen (Strg+P)",
        "Text erkennen (Strg+Umschalt+T)",
        "Sichern (Strg+S)",
        "Kopieren (Strg+Umschalt+C, Esc)",
        "Auswahl (V)",
        "Pfeil (A)",
        "Text (T)",
        "Rechteck (R)",
        "Oval (O)",
        "Linie (L)",
        "Freihand (D)",
        "Textmarker (H)",
        "Unkenntlich machen (B)",
        "Spotlight (S)",
        "Zähler (C)",
        "Zuschneiden (↩)",
        "Einstellungen (Strg+,)",
        "Klicken wechselt das Format, Tab kopiert",
        "Klicken wechselt zwischen Punkten und Pixeln",
        "Klicken wechselt zwischen 100 % und Einpassen",
      ]),
    );
    const labels = await page
      .locator(".statusbar button")
      .evaluateAll((nodes) => nodes.map((node) => node.getAttribute("aria-label")));
    expect(labels[0]).toBe("Farbe —");
    expect(labels[1]).toBe("Bildgröße 1200×800 pt");
    expect(labels[2]).toMatch(/^Zoom \d+ %$/u);
    expect(await page.locator(".count").textContent()).toBe("Markierungen 0");
    expect(await page.locator(".options .hint").innerText()).toBe(
      "Ziehen wählt einen Bereich.\n↩ schneidet zu, Tab kopiert die Farbe.",
    );
    expect(await page.locator(".toolbar .crumb").innerText()).toMatch(/^Tovrin\s*\/\s*Aufnahme$/u);
    await page.close();
  });

  it("shows the empty state's texts", async () => {
    const { page } = await open(fake, "editor");
    await page.getByText("Noch keine Aufnahme.").waitFor();
    expect(await page.locator(".empty-actions button").allTextContents()).toEqual([
      "Bereich aufnehmen",
      "Vollbild",
      "Bild öffnen …",
    ]);
    await page.close();
  });
});

describe("pinned image", () => {
  const pinned = solidPng(1000, 600, "#ff0000");

  // The display's work area as the web view reports it: the screen less the panels.
  const workArea = (width: number, height: number) => async (page: Page) => {
    await page.addInitScript(
      ([w, h]) => {
        Object.defineProperty(screen, "availWidth", { get: () => w });
        Object.defineProperty(screen, "availHeight", { get: () => h });
      },
      [width, height] as const,
    );
  };

  async function openPin(area: [number, number] = [1920, 1050]): Promise<Page> {
    const info = fake.addShot(pinned, 1.25);
    const { page } = await open(fake, `pin-${info.id}`, "", { beforeLoad: workArea(...area) });
    await page.locator(".pin-surface").waitFor();
    return page;
  }

  it.each<[string, [number, number], { width: number; height: number } | null, string | null]>([
    ["fits: stays at 100 %", [1920, 1050], null, "100 %"],
    ["fits exactly: stays at 100 %", [800, 480], null, "100 %"],
    ["too wide: 50 %", [799, 1050], { width: 400, height: 240 }, "50 %"],
    ["too high: 50 %", [1920, 479], { width: 400, height: 240 }, "50 %"],
    ["larger than 50 % too: fitted", [300, 1050], { width: 300, height: 180 }, null],
  ])("opens no larger than the work area, %s", async (_name, area, size, level) => {
    const page = await openPin(area);
    await page.locator(".pin-surface").click({ button: "right" });
    const active = page.locator(".context-menu .active");
    expect(await active.count()).toBe(level === null ? 0 : 1);
    if (level !== null) expect(await active.textContent()).toBe(level);
    await page.keyboard.press("Escape"); // a later call: the size was set before it
    await expect.poll(() => calls("close_window").length).toBe(1);
    expect(calls("plugin:window|set_size").map(args)).toEqual(size === null ? [] : [size]);
    await page.close();
  });

  it("sizes its window per zoom level, marks the level in force and copies the shot's bytes", async () => {
    const page = await openPin();
    const sizes: unknown[] = [];
    for (const text of ["50 %", "100 %", "200 %"]) {
      await page.locator(".pin-surface").click({ button: "right" });
      if (text === "50 %")
        expect(await page.locator(".context-menu .active").textContent()).toBe("100 %");
      await page.getByRole("menuitem", { name: text }).click();
      await expect.poll(() => calls("plugin:window|set_size").length).toBe(sizes.length + 1);
      const last = calls("plugin:window|set_size").at(-1);
      sizes.push(args(last));
    }
    expect(sizes).toEqual([
      { width: 400, height: 240 },
      { width: 800, height: 480 },
      { width: 1600, height: 960 },
    ]);
    await page.locator(".pin-surface").click({ button: "right" });
    await page.getByRole("menuitem", { name: "Kopieren" }).click();
    await expect.poll(() => calls("export_image").length).toBe(1);
    const [copy] = calls("export_image");
    expect(params(copy!)).toEqual({ scale: 1.25, target: { kind: "copy" } });
    expect(sameBytes(body(copy), pinned)).toBe(true);
    await page.close();
  });

  it("moves the window only for a held primary press, and closes on a still double click", async () => {
    const page = await openPin();
    await page.mouse.move(50, 50);
    await page.mouse.down({ button: "right" });
    await page.mouse.move(70, 70);
    await page.mouse.up({ button: "right" });
    expect(calls("plugin:window|start_dragging")).toEqual([]);
    fake.requests.length = 0;
    await page.mouse.move(50, 50);
    await page.mouse.down();
    await page.mouse.move(51, 51);
    await page.mouse.move(60, 60);
    await page.mouse.up();
    await expect.poll(() => calls("plugin:window|start_dragging").length).toBe(1);
    expect(calls("close_window")).toEqual([]);
    await page.mouse.dblclick(100, 100);
    await expect.poll(() => calls("close_window").length).toBe(1);
    await page.close();
  });

  it("shows no background under a press, where the image is transparent", async () => {
    const page = await openPin();
    const surface = page.locator(".pin-surface");
    await page.mouse.move(50, 50);
    await page.mouse.down();
    expect(await surface.evaluate((b) => b.matches(":active"))).toBe(true);
    expect(await surface.evaluate((b) => getComputedStyle(b).backgroundColor)).toBe(
      "rgba(0, 0, 0, 0)",
    );
    await page.mouse.up();
    await page.close();
  });

  it("does not take the press after a window move for a double click", async () => {
    const page = await openPin();
    await page.mouse.move(50, 50);
    await page.mouse.down();
    await page.mouse.move(54, 50); // the window moves with the pointer: it stays where it was
    await page.mouse.up();
    await expect.poll(() => calls("plugin:window|start_dragging").length).toBe(1);
    await page.mouse.down();
    await page.mouse.up();
    // A later call: the press was handled by then.
    await page.locator(".pin-surface").click({ button: "right" });
    await page.getByRole("menuitem", { name: "100 %" }).click();
    await expect.poll(() => calls("plugin:window|set_size").length).toBe(1);
    expect(calls("close_window")).toEqual([]);
    await page.close();
  });

  it("turns translucent and opaque again from its menu, and closes from it", async () => {
    const page = await openPin();
    const opacity = () => page.locator(".pin").evaluate((pin) => getComputedStyle(pin).opacity);
    const item = (name: string) => page.getByRole("menuitem", { name, exact: true });
    expect(await opacity()).toBe("1");
    await page.locator(".pin-surface").click({ button: "right" });
    await item("Halbtransparent").click();
    expect(await opacity()).toBe("0.5");
    await page.locator(".pin-surface").click({ button: "right" });
    // The menu lies inside the translucent view.
    expect(await page.locator(".pin .context-menu").count()).toBe(1);
    await item("Deckend").click();
    expect(await opacity()).toBe("1");
    await page.locator(".pin-surface").click({ button: "right" });
    expect(await item("Halbtransparent").count()).toBe(1);
    expect(calls("close_window")).toEqual([]);
    await item("Schließen").click();
    await expect.poll(() => calls("close_window").length).toBe(1);
    await page.close();
  });

  it("closes on Escape while its shot is still missing", async () => {
    const { page } = await open(fake, "pin-77");
    await expect.poll(() => calls("pin_shot").length).toBe(1);
    await page.keyboard.press("Escape");
    await expect.poll(() => calls("close_window").length).toBe(1);
    await page.close();
  });
});
