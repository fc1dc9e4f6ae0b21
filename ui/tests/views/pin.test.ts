// A pinned image in headless Chromium against the fake back end: its window is asked to be
// shown only once the image is on the page, and only once.
import { beforeEach, describe, expect, it } from "vitest";
import { FakeBackend, loadContract } from "../fake-backend";
import { viewSuite } from "./harness";

const open = viewSuite();
let fake: FakeBackend;
const cases = loadContract();
const shot12 = cases.find(
  (entry) => entry.file === "commands/pin_shot.json" && entry.name === "label pin-12 names shot 12",
);

const commands = () =>
  fake.requests.map((call) => call.command).filter((name) => !name.startsWith("plugin:event"));

beforeEach(() => {
  if (!shot12) throw new Error("no pin_shot case for shot 12");
  fake = new FakeBackend(cases);
  fake.setGiven(shot12.given);
});

describe("pinned image", () => {
  it("asks for its window to be shown once its image is drawn", async () => {
    const { page, errors } = await open(fake, "pin-12", "", { size: { width: 4, height: 2 } });
    await expect.poll(() => commands()).toContain("pin_ready");
    const sent = commands();
    expect(sent.filter((name) => name === "pin_ready")).toHaveLength(1);
    expect(sent.indexOf("pin_ready")).toBeGreaterThan(sent.indexOf("shot_png"));
    const drawn = await page
      .locator(".pin img")
      .evaluate((img: HTMLImageElement) => img.complete && img.naturalWidth === 4);
    expect(drawn).toBe(true);
    expect(errors).toEqual([]);
    await page.close();
  });
});
