import { createCanvas } from "@napi-rs/canvas";
import { beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { contractFile, FakeBackend, loadContract } from "../fake-backend";
import { emit, viewSuite } from "./harness";

let fake: FakeBackend;

const open = viewSuite();

function solidPng(width: number, height: number): Uint8Array {
  const canvas = createCanvas(width, height);
  const ctx = canvas.getContext("2d");
  ctx.fillStyle = "#336699";
  ctx.fillRect(0, 0, width, height);
  return new Uint8Array(canvas.toBuffer("image/png"));
}

beforeEach(() => {
  fake = new FakeBackend(loadContract());
});

const shown = (page: Page) =>
  page.locator(".editor[data-shot-id]").evaluateAll((editors) =>
    editors.map((node) => {
      const editor = node as HTMLElement;
      const canvas = editor.querySelector("canvas");
      return { id: editor.dataset["shotId"], width: canvas?.width };
    }),
  );

const pngCalls = () =>
  fake.requests.filter((call) => call.command === "shot_png").map((call) => call.payload);

describe("editor shot loading", () => {
  it("shows nothing without a current shot, then the shot that shot-ready announces", async () => {
    const { page, errors } = await open(fake, "editor");
    await page.getByText("Noch keine Aufnahme.").waitFor();
    await expect
      .poll(() => fake.requests.some((call) => call.command === "current_shot"))
      .toBe(true);
    expect(await shown(page)).toEqual([]);

    const info = fake.addShot(contractFile("images/blue-200x100.png"), 2);
    await emit(page, "shot-ready", info);
    await page.locator('.editor[data-shot-id="1"] canvas').waitFor();
    const [image] = await shown(page);
    expect(image).toMatchObject({ id: "1", width: 200 });
    // It fits the window: no reduced first look is asked for.
    expect(fake.requests.some((call) => call.command === "shot_reduced")).toBe(false);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("shows a shot larger than the window reduced in the canvas's place until its PNG is in", async () => {
    const { page, errors } = await open(fake, "editor");
    await page.getByText("Noch keine Aufnahme.").waitFor();
    const release = fake.hold("shot_png");
    // 1920 x 1080 in the 800 x 500 test window: a factor of 3 fits it.
    const info = fake.addShot(solidPng(1920, 1080), 1);
    await emit(page, "shot-ready", info);
    const look = page.locator(`.editor[data-shot-id="${info.id}"] img.first-look`);
    await look.waitFor();
    expect(
      fake.requests.filter((call) => call.command === "shot_reduced").map((call) => call.payload),
    ).toEqual([{ kind: "json", text: JSON.stringify({ id: info.id, factor: 3 }) }]);
    expect(await page.locator("canvas").count()).toBe(0);
    const lookBox = await look.boundingBox();

    release();
    const canvas = page.locator(`.editor[data-shot-id="${info.id}"] canvas`);
    await canvas.waitFor();
    expect(await shown(page)).toEqual([{ id: String(info.id), width: 1920 }]);
    expect(await page.locator("img.first-look").count()).toBe(0);
    // The first look stood where the canvas now is, at its size.
    expect(await canvas.boundingBox()).toEqual(lookBox);

    // Announced again, the shot keeps its canvas: no first look, no new reduction.
    await canvas.evaluate((node) => ((node as unknown as Record<string, unknown>)["kept"] = 1));
    await emit(page, "shot-ready", info);
    await expect.poll(() => pngCalls().length).toBe(2);
    expect(fake.requests.filter((call) => call.command === "shot_reduced")).toHaveLength(1);
    expect(await page.locator("img.first-look").count()).toBe(0);
    expect(
      await canvas.evaluate((node) => (node as unknown as Record<string, unknown>)["kept"]),
    ).toBe(1);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("shows the current shot at once and keeps it when a later shot_png fails", async () => {
    const first = fake.addShot(contractFile("images/red-4x2.png"), 1);
    fake.current = first.id;
    const { page, errors } = await open(fake, "editor");
    await page.locator(`.editor[data-shot-id="${first.id}"] canvas`).waitFor();
    const before = await shown(page);

    await emit(page, "shot-ready", { id: 9, width: 4, height: 2, scale: 1 });
    await expect
      .poll(() => errors)
      .toEqual([expect.stringContaining("Bild 9 ist nicht mehr vorhanden")]);
    expect(pngCalls()).toHaveLength(2);
    expect(await shown(page)).toEqual(before);
    await page.close();
  });
});

describe("theme", () => {
  it("draws the editor on the dark page and a pinned image on a transparent one", async () => {
    const editor = await open(fake, "editor");
    const pin = await open(fake, "pin-3");
    const background = (page: Page) =>
      page.evaluate(() => [
        getComputedStyle(document.documentElement).backgroundColor,
        getComputedStyle(document.body).backgroundColor,
      ]);
    expect(await background(editor.page)).toEqual(["rgb(8, 9, 10)", "rgba(0, 0, 0, 0)"]);
    expect(await background(pin.page)).toEqual(["rgba(0, 0, 0, 0)", "rgba(0, 0, 0, 0)"]);
    await editor.page.close();
    await pin.page.close();
  });

  it("gives the tool rail's key letters a legible size and contrast, the active one too", async () => {
    fake.current = fake.addShot(solidPng(400, 300)).id;
    const { page } = await open(fake, "editor");
    await page.locator(".rail .key").first().waitFor();
    const looks = await page.locator(".rail .key").evaluateAll((keys) => {
      const channels = (color: string) => (color.match(/[\d.]+/g) ?? []).map(Number);
      const luminance = (color: string) => {
        const [r = 0, g = 0, b = 0] = channels(color).map((c) => {
          const v = c / 255;
          return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
        });
        return 0.2126 * r + 0.7152 * g + 0.0722 * b;
      };
      // The first opaque background behind the element.
      const behind = (element: Element | null): string => {
        for (let at = element; at !== null; at = at.parentElement) {
          const color = getComputedStyle(at).backgroundColor;
          if ((channels(color)[3] ?? 1) > 0) return color;
        }
        return "rgb(0, 0, 0)";
      };
      return keys.map((key) => {
        const style = getComputedStyle(key);
        const [a, b] = [luminance(style.color), luminance(behind(key))];
        return {
          active: key.parentElement?.classList.contains("active") ?? false,
          size: parseFloat(style.fontSize),
          contrast: (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05),
        };
      });
    });
    expect(looks.length).toBe(11);
    expect(looks.some((look) => look.active)).toBe(true);
    for (const look of looks) {
      expect(look.size).toBeGreaterThanOrEqual(10);
      expect(look.contrast).toBeGreaterThanOrEqual(4.5);
    }
    await page.close();
  });

  it("gives a pressed plain button the pressed look", async () => {
    const { page } = await open(fake, "editor");
    const button = page.getByRole("button", { name: "Vollbild" });
    const box = (await button.boundingBox())!;
    await page.mouse.move(box.x + 5, box.y + 5);
    await page.mouse.down();
    expect(await button.evaluate((b) => getComputedStyle(b).backgroundColor)).toBe(
      "rgb(45, 46, 49)",
    );
    await page.mouse.up();
    await page.close();
  });

  it("marks the root with its view and platform, and pads the toolbar for this platform", async () => {
    const { page } = await open(fake, "editor");
    await page.getByText("Noch keine Aufnahme.").waitFor();
    expect(
      await page.evaluate(() => ({
        view: document.documentElement.dataset["view"],
        platform: document.documentElement.dataset["platform"],
        padding: getComputedStyle(document.querySelector(".toolbar")!).paddingLeft,
      })),
    ).toEqual({ view: "editor", platform: "linux", padding: "16px" });
    await page.close();
  });

  it("loads the Latin face under the policy, and it has the arrows", async () => {
    // The settings view needs the whole record, not the editor's partial answer.
    fake.answerWith = null;
    const { page, errors } = await open(fake, "settings");
    const faces = await page.evaluate(async () => {
      const loaded = await document.fonts.load('13px "Inter Variable"', "Grüße → ↩ „…“ €");
      return loaded.map((face) => face.status);
    });
    expect(faces).toEqual(["loaded"]);
    // A glyph missing from the face would come from the fallback and measure the same.
    const widths = await page.evaluate(() => {
      const canvas = document.createElement("canvas").getContext("2d")!;
      const measure = (font: string, text: string) => {
        canvas.font = font;
        return canvas.measureText(text).width;
      };
      return ["→", "↩", "ß"].map((glyph) => [
        measure('100px "Inter Variable", monospace', glyph),
        measure("100px monospace", glyph),
      ]);
    });
    for (const [inter, fallback] of widths) expect(inter).not.toBe(fallback);
    expect(errors).toEqual([]);
    await page.close();
  });
});
