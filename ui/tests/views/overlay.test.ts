import { beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { FakeBackend, loadContract } from "../fake-backend";
import { emit, viewSuite } from "./harness";

let fake: FakeBackend;

const open = viewSuite();

const windows = [
  { id: 7, frame: { x: 100, y: 100, width: 200, height: 150 }, app: "Oben", title: "" },
  {
    id: 8,
    frame: { x: 150, y: 50, width: 400, height: 300 },
    app: "Unten",
    title: '<img src=x onerror="window.__pwned=1">',
  },
];

function session(mode: string) {
  return {
    mode,
    display: { displayId: 1, shotId: 3, frame: { x: 0, y: 0, width: 800, height: 500 }, scale: 1 },
    windows: mode === "window" ? windows : [],
  };
}

beforeEach(() => {
  fake = new FakeBackend(loadContract());
});

const calls = (name: string) => fake.requests.filter((call) => call.command === name);

async function openOverlay(mode: string): Promise<{ page: Page; errors: string[] }> {
  fake.overlay = session(mode);
  const view = await open(fake, "overlay-1");
  await view.page.locator(".overlay").waitFor();
  await expect.poll(() => calls("overlay_ready").length).toBe(1);
  return view;
}

describe("capture overlay", () => {
  it("turns gestures into one selection per mode", async () => {
    const modes = ["area", "ocr", "record", "t3", "window"];
    type Gesture = (page: Page) => Promise<void>;
    const drag: Gesture = async (page) => {
      await page.mouse.move(200, 120);
      await page.mouse.down();
      await page.mouse.move(300, 200);
      await page.mouse.up();
    };
    const click: Gesture = async (page) => {
      await page.mouse.move(160, 120);
      await page.mouse.down();
      await page.mouse.up();
    };
    const thin: Gesture = async (page) => {
      await page.mouse.move(160, 120);
      await page.mouse.down();
      await page.mouse.move(161.5, 300);
      await page.mouse.up();
    };
    const right: Gesture = async (page) => {
      await page.mouse.move(160, 120);
      await page.mouse.down({ button: "right" });
    };
    const area = { kind: "area", rect: { x: 200, y: 120, width: 100, height: 80 } };
    const table: { gesture: Gesture; area: unknown; window: unknown }[] = [
      { gesture: drag, area, window: area },
      { gesture: click, area: null, window: { kind: "window", id: 7 } },
      // The window under the release point, the lower one listed second.
      { gesture: thin, area: null, window: { kind: "window", id: 8 } },
      { gesture: right, area: { kind: "cancel" }, window: { kind: "cancel" } },
    ];
    // Every gesture in one mode of each behaviour; the other modes behave as area does.
    const rows = modes.flatMap((mode) =>
      (mode === "area" || mode === "window" ? table : table.slice(0, 1)).map((row) => ({
        mode,
        row,
      })),
    );
    for (const { mode, row } of rows) {
      {
        fake = new FakeBackend(loadContract());
        const { page, errors } = await openOverlay(mode);
        await row.gesture(page);
        const want = mode === "window" ? row.window : row.area;
        if (want === null) {
          await page.waitForTimeout(100);
          expect(fake.overlayFinishes, mode).toEqual([]);
        } else {
          await expect.poll(() => fake.overlayFinishes.length).toBe(1);
          expect(fake.overlayFinishes[0], mode).toEqual(want);
        }
        expect(errors).toEqual([]);
        await page.close();
      }
    }
  }, 120_000);

  it("takes the window's pointer and keys from the shell's overlay-input", async () => {
    const move = (x: number, y: number) => ({ kind: "move", x, y });
    const down = (x: number, y: number, button = 0) => ({ kind: "down", x, y, button });
    const up = (x: number, y: number) => ({ kind: "up", x, y, button: 0 });
    const cases = [
      {
        mode: "area",
        inputs: [move(200, 120), down(200, 120), move(300, 200), up(300, 200)],
        want: { kind: "area", rect: { x: 200, y: 120, width: 100, height: 80 } },
      },
      {
        mode: "window",
        inputs: [move(160, 120), down(160, 120), up(160, 120)],
        want: { kind: "window", id: 7 },
      },
      { mode: "window", inputs: [move(160, 120), down(160, 120, 2)], want: { kind: "cancel" } },
      { mode: "area", inputs: [{ kind: "key", key: "Escape" }], want: { kind: "cancel" } },
    ];
    for (const c of cases) {
      fake = new FakeBackend(loadContract());
      const { page, errors } = await openOverlay(c.mode);
      for (const input of c.inputs) await emit(page, "overlay-input", input);
      await expect.poll(() => fake.overlayFinishes.length).toBe(1);
      expect(fake.overlayFinishes[0], JSON.stringify(c.inputs)).toEqual(c.want);
      expect(errors).toEqual([]);
      await page.close();
    }
  }, 60_000);

  it("sends one finish for Escape and a release together, and nothing after it", async () => {
    const { page } = await openOverlay("area");
    await page.mouse.move(100, 100);
    await page.mouse.down();
    await page.mouse.move(200, 200);
    await page.keyboard.press("Escape");
    await page.mouse.up();
    await page.keyboard.press("Escape");
    await page.mouse.click(50, 50, { button: "right" });
    await expect.poll(() => fake.overlayFinishes.length).toBe(1);
    await page.waitForTimeout(100);
    expect(fake.overlayFinishes).toEqual([{ kind: "cancel" }]);
    await page.close();
  });

  it("picks nothing before the pointer moved, and shows titles as text", async () => {
    const { page } = await openOverlay("window");
    await page.mouse.down();
    await page.mouse.up();
    await page.waitForTimeout(100);
    expect(fake.overlayFinishes).toEqual([]);
    // The badge's text goes to the native layer, which paints it as plain text.
    const badges = () =>
      calls("plugin:overlay|draw").map((call) =>
        call.payload.kind === "json"
          ? (JSON.parse(call.payload.text) as { badges: unknown }).badges
          : null,
      );
    await page.mouse.move(200, 120);
    await expect.poll(() => badges().at(-1)).toEqual([{ left: 108, top: 108, text: "Oben" }]);
    await page.mouse.move(400, 300);
    await expect
      .poll(() => badges().at(-1))
      .toEqual([{ left: 158, top: 58, text: 'Unten – <img src=x onerror="window.__pwned=1">' }]);
    expect(await page.locator(".overlay img").count()).toBe(0);
    expect(await page.evaluate(() => (window as unknown as { __pwned?: number }).__pwned)).toBe(
      undefined,
    );
    await page.close();
  });

  it("hands the native layer its draw state: guides and loupe, then the cut-out", async () => {
    const { page } = await openOverlay("area");
    const drawn = () =>
      calls("plugin:overlay|draw").map((call) =>
        call.payload.kind === "json" ? (JSON.parse(call.payload.text) as unknown) : null,
      );
    await page.mouse.move(300, 200);
    await expect
      .poll(() => drawn().at(-1))
      .toEqual({
        highlight: null,
        style: "area",
        guides: true,
        pointer: { x: 300, y: 200 },
        loupe: true,
        badges: [],
        label: { centre: 386, top: 354, text: "300, 200" },
      });
    await page.mouse.down();
    await page.mouse.move(350, 260);
    await expect
      .poll(() => drawn().at(-1))
      .toEqual({
        highlight: { x: 300, y: 200, width: 50, height: 60 },
        style: "area",
        guides: false,
        pointer: { x: 350, y: 260 },
        loupe: true,
        badges: [{ left: 300, top: 174, text: "50 × 60" }],
        label: { centre: 436, top: 414, text: "350, 260" },
      });
    // The page paints none of it.
    expect(await page.locator(".overlay *").count()).toBe(0);
    // Never the frozen image: the native layer paints it.
    expect(calls("shot_png")).toEqual([]);
    await page.close();
  });

  it("never reports ready when overlay_info answers null", async () => {
    fake.overlay = null;
    const { page, errors } = await open(fake, "overlay-1");
    await expect.poll(() => calls("overlay_info").length).toBe(1);
    await page.waitForTimeout(200);
    expect(calls("overlay_ready")).toEqual([]);
    expect(await page.locator(".overlay").count()).toBe(0);
    expect(errors).toEqual([]);
    await page.close();
  });
});
