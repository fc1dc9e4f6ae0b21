// The floating preview in headless Chromium against the fake back end: its buttons, the save
// status, copy closing only on success, automatic closing and the drag region.
import { beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import {
  contractRoot,
  FakeBackend,
  json,
  loadContract,
  type ContractCase,
  type FakeRequest,
} from "../fake-backend";
import { emit, viewSuite } from "./harness";

const open = viewSuite();
let fake: FakeBackend;
const cases = loadContract();

function fixture(name: string): ContractCase {
  const found = cases.find(
    (entry) => entry.file === "commands/export_shot.json" && entry.name === name,
  );
  if (!found) throw new Error(`no export_shot case ${name}`);
  return found;
}
// Shot 7 stored and current, as the copy case starts; the dropped cases hold shot 8 and
// remember 7 as dropped.
const copyCase = fixture("copy puts every pixel on the clipboard");
const droppedCopy = fixture("a shown shot dropped meanwhile, with copy");
const droppedSave = fixture("a shown shot dropped meanwhile, with save");

const args = (call: FakeRequest): unknown =>
  JSON.parse(call.payload.kind === "json" ? call.payload.text : "null");
const calls = (command: string) => fake.requests.filter((call) => call.command === command);
const commands = () =>
  fake.requests.map((call) => call.command).filter((name) => !name.startsWith("plugin:event"));

let saved = 0;
beforeEach(() => {
  fake = new FakeBackend(cases);
  fake.setGiven(copyCase.given);
  saved = 0;
  // A save's file name is the back end's own choice, so no fixture holds its answer; a save
  // of a shot no longer stored is left to the fixtures.
  fake.answerWith = (call) => {
    if (call.command === "edit_current") return json("null");
    if (call.command !== "export_shot") return null;
    const { id, target } = args(call) as { id: number; target: { kind: string } };
    if (target.kind !== "save" || !fake.shots.has(id)) return null;
    saved += 1;
    return json(JSON.stringify(`/tmp/Tovrin ${saved}.png`));
  };
});

async function openPreview(): Promise<{ page: Page; errors: string[] }> {
  const view = await open(fake, "thumbnail", "", {
    size: { width: 260, height: 170 },
  });
  await view.page.locator(".thumbnail img").waitFor();
  return view;
}

// Every call the page started before this one has reached the fake once it answers.
async function settle(page: Page): Promise<void> {
  await page.evaluate(async () => {
    const ipc = (window as unknown as { __TOVRIN_IPC__: string }).__TOVRIN_IPC__;
    await fetch(`${ipc}/plugin:app%7Cversion`, { method: "POST" });
  });
}

const status = (page: Page) => page.locator(".thumbnail-status").textContent();

describe("floating preview", () => {
  it("runs each button's command; copy closes only when it succeeded", async () => {
    const table = [
      { button: ".thumbnail-image", want: ["edit_current"] },
      { button: "[title=Bearbeiten]", want: ["edit_current"] },
      { button: "[title=Schließen]", want: ["close_window"] },
      { button: "[title=Kopieren]", want: ["export_shot", "close_window"] },
    ];
    for (const row of table) {
      fake.requests.length = 0;
      const { page, errors } = await openPreview();
      const before = commands().length;
      await page.locator(row.button).click();
      await expect.poll(() => commands().slice(before)).toEqual(row.want);
      expect(errors, row.button).toEqual([]);
      await page.close();
    }
    expect(args(calls("export_shot")[0]!)).toEqual(copyCase.request.args);

    // The shown shot is gone by the time of the copy: the window stays.
    fake.requests.length = 0;
    const { page, errors } = await openPreview();
    fake.setGiven(droppedCopy.given);
    await page.locator("[title=Kopieren]").click();
    await expect
      .poll(() => errors)
      .toEqual([expect.stringContaining("Bild ist nicht mehr vorhanden")]);
    await settle(page);
    expect(calls("close_window")).toEqual([]);
    expect(await page.locator(".thumbnail img").isVisible()).toBe(true);
  }, 60_000);

  it("shows the save's status until the next shot", async () => {
    // Nothing drawn until a shot is announced.
    fake.current = null;
    const view = await open(fake, "thumbnail", "", {
      size: { width: 260, height: 170 },
    });
    const { page, errors } = view;
    await settle(page);
    expect(await page.locator(".thumbnail").count()).toBe(0);
    await emit(page, "shot-ready", fake.shots.get(7)!.info);
    await page.locator(".thumbnail img").waitFor();
    expect(await status(page)).toBe("");

    // Each press saves again.
    const save = page.locator("[title=Speichern]");
    await save.click();
    await expect.poll(() => status(page)).toBe("Gespeichert");
    await save.click();
    await expect.poll(() => saved).toBe(2);
    expect(await status(page)).toBe("Gespeichert");

    // The shot went meanwhile: the back end's text, whole, over the image.
    fake.setGiven(droppedSave.given);
    await save.click();
    const failure = page.locator(".thumbnail-failure");
    await expect
      .poll(() => failure.textContent())
      .toBe((droppedSave.reply as { reject: string }).reject);
    expect(await status(page)).toBe("");

    // A new shot clears it.
    await emit(page, "shot-ready", fake.shots.get(8)!.info);
    await expect.poll(() => failure.count()).toBe(0);
    expect(await status(page)).toBe("");
    await save.click();
    await expect.poll(() => status(page)).toBe("Gespeichert");
    expect(calls("export_shot").map(args)).toEqual([
      { id: 7, target: { kind: "save" } },
      { id: 7, target: { kind: "save" } },
      { id: 7, target: { kind: "save" } },
      { id: 8, target: { kind: "save" } },
    ]);
    expect(errors).toEqual([]);
  }, 30_000);

  it("shows a failed save whole over the image, naming the folder", async () => {
    const refused = fixture("a save into a folder that cannot take files names that folder");
    const text = (refused.reply as { reject: string }).reject.replace("${contract}", contractRoot);
    fake.setGiven(refused.given);
    fake.answerWith = null; // the fixture answers
    const { page, errors } = await openPreview();
    await page.locator("[title=Speichern]").click();
    const failure = page.locator(".thumbnail-failure");
    await expect.poll(() => failure.textContent()).toBe(text);
    // Nothing of it is cut: it lies inside the window and shows its whole text.
    const box = await failure.evaluate((node) => ({
      clipped: node.scrollHeight > node.clientHeight || node.scrollWidth > node.clientWidth,
      bottom: node.getBoundingClientRect().bottom,
    }));
    expect(box.clipped).toBe(false);
    expect(box.bottom).toBeLessThanOrEqual(170 - 40);
    expect(await status(page)).toBe("");
    await failure.click();
    await expect.poll(() => failure.count()).toBe(0);
    expect(errors).toEqual([]);
  });

  it("closes on a focus loss only with automatic closing and settings loaded", async () => {
    // gain/loss: the shell's focus-changed; arrive: held settings answered; refocus: the
    // user chose automatic in the settings window and comes back.
    type Step = "gain" | "loss" | "arrive" | "refocus";
    type Closing = "automatic" | "manual";
    const table: { settings: Closing; held?: boolean; steps: Step[]; closes: boolean }[] = [
      // Shown without the focus: open until clicked into and left.
      { settings: "automatic", steps: ["gain"], closes: false },
      { settings: "automatic", steps: ["gain", "loss"], closes: true },
      { settings: "manual", steps: ["gain", "loss"], closes: false },
      { settings: "automatic", held: true, steps: ["gain", "loss"], closes: false },
      {
        settings: "automatic",
        held: true,
        steps: ["loss", "arrive", "gain", "loss"],
        closes: true,
      },
      { settings: "manual", steps: ["gain", "loss", "refocus", "loss"], closes: true },
    ];
    for (const row of table) {
      const name = `${row.settings}${row.held ? " held" : ""}: ${row.steps.join(" ")}`;
      fake = new FakeBackend(cases);
      fake.setGiven(copyCase.given);
      fake.settings = { ...fake.settings, thumbnailClosing: row.settings };
      const release = row.held ? fake.hold("get_settings") : null;
      const { page, errors } = await openPreview();
      await settle(page);
      for (const step of row.steps) {
        if (step === "arrive") {
          release?.();
          await settle(page);
        } else if (step === "refocus") {
          fake.settings = { ...fake.settings, thumbnailClosing: "automatic" };
          const reads = calls("get_settings").length;
          await page.evaluate(() => window.dispatchEvent(new Event("focus")));
          await expect.poll(() => calls("get_settings").length).toBe(reads + 1);
          await settle(page);
          await emit(page, "focus-changed", true);
        } else {
          await emit(page, "focus-changed", step === "gain");
        }
      }
      await settle(page);
      expect(calls("close_window").length, name).toBe(row.closes ? 1 : 0);
      expect(errors, name).toEqual([]);
      release?.();
      await page.close();
    }
  }, 90_000);

  it("keeps the image's background while it is pressed", async () => {
    const { page } = await openPreview();
    const image = page.locator(".thumbnail-image");
    const background = () => image.evaluate((b) => getComputedStyle(b).backgroundColor);
    const box = (await image.boundingBox())!;
    await page.mouse.move(box.x + 5, box.y + 5);
    const still = await background();
    await page.mouse.down();
    expect(await image.evaluate((b) => b.matches(":active"))).toBe(true);
    expect([still, await background()]).toEqual(["rgb(8, 9, 10)", "rgb(8, 9, 10)"]);
    await page.mouse.up();
    await page.close();
  });

  it("moves the window from the bar and the status, never from a button or the image", async () => {
    const { page } = await openPreview();
    const box = async (selector: string) => (await page.locator(selector).boundingBox())!;
    const bar = await box(".thumbnail-bar");
    const statusBox = await box(".thumbnail-status");
    const save = await box("[title=Speichern]");
    const image = await box(".thumbnail-image");
    const centre = (b: { x: number; y: number; width: number; height: number }) =>
      [b.x + b.width / 2, b.y + b.height / 2] as const;
    const table = [
      { where: "status", at: centre(statusBox), move: 3, drags: 1 },
      { where: "status, short", at: centre(statusBox), move: 2, drags: 0 },
      { where: "bar padding", at: [bar.x + 2, bar.y + bar.height / 2] as const, move: 4, drags: 1 },
      { where: "save button", at: centre(save), move: 10, drags: 0 },
      { where: "image", at: centre(image), move: 10, drags: 0 },
    ];
    for (const row of table) {
      const before = calls("plugin:window|start_dragging").length;
      await page.mouse.move(row.at[0], row.at[1]);
      await page.mouse.down();
      await page.mouse.move(row.at[0] + row.move, row.at[1], { steps: 2 });
      await page.mouse.up();
      await settle(page);
      expect(calls("plugin:window|start_dragging").length - before, row.where).toBe(row.drags);
    }
  }, 30_000);
});
