import { beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { FakeBackend, loadContract } from "../fake-backend";
import { emit, viewSuite } from "./harness";

let fake: FakeBackend;

const open = viewSuite();

beforeEach(() => {
  fake = new FakeBackend(loadContract());
});

const actions = () =>
  fake.requests
    .filter((call) => call.command === "run_action")
    .map((call) =>
      call.payload.kind === "json" ? (JSON.parse(call.payload.text) as { id: unknown }).id : null,
    );

async function openBar(): Promise<{ page: Page; errors: string[] }> {
  const view = await open(fake, "recording-bar");
  await view.page.clock.install({ time: 1_000_000 });
  await view.page.reload();
  await view.page.locator(".recording-bar").waitFor();
  return view;
}

describe("recording frame", () => {
  it("is grey until recording-started, then red", async () => {
    const { page, errors } = await open(fake, "recording-frame");
    const frame = page.locator(".recording-frame");
    await frame.waitFor();
    expect(await frame.getAttribute("class")).toBe("recording-frame");
    await expect
      .poll(() => frame.evaluate((node) => getComputedStyle(node).borderTopStyle))
      .toBe("dashed");
    await emit(page, "recording-started", null);
    await page.locator(".recording-frame.running").waitFor();
    expect(await frame.evaluate((node) => getComputedStyle(node).borderTopColor)).toBe(
      "rgba(232, 72, 72, 0.9)",
    );
    expect(errors).toEqual([]);
    await page.close();
  });
});

describe("recording bar", () => {
  it("offers Start and cancel before the recording runs; Start twice sends two toggles", async () => {
    const { page, errors } = await openBar();
    expect(await page.locator(".recording-start").innerText()).toBe("Start");
    expect(await page.locator(".recording-hint").innerText()).toBe("Bereit");
    const cancel = page.locator(".recording-cancel");
    expect(await cancel.getAttribute("title")).toBe("Abbrechen (Esc)");
    expect(await cancel.getAttribute("aria-label")).toBe("Abbrechen");
    expect(await page.locator(".recording-start svg, .recording-cancel svg").count()).toBe(2);

    await page.locator(".recording-start").click();
    await page.locator(".recording-start").click();
    await page.keyboard.press("Escape");
    await expect.poll(actions).toEqual(["record-area", "record-area", "record-cancel"]);
    await cancel.click();
    await expect.poll(() => actions().length).toBe(4);
    expect(actions()[3]).toBe("record-cancel");
    expect(errors).toEqual([]);
    await page.close();
  });

  it("counts the running time from recording-started and Escape still cancels", async () => {
    const { page, errors } = await openBar();
    await page.clock.pauseAt(2_000_000); // the page's clock moves only when told from here on
    await emit(page, "recording-started", null);
    const time = page.locator(".recording-time");
    await time.waitFor();
    expect(await time.innerText()).toBe("0:00");
    expect(await page.locator(".recording-dot").getAttribute("aria-hidden")).toBe("true");
    expect(await page.locator(".recording-cancel").count()).toBe(0);
    expect(await page.locator(".recording-stop").innerText()).toBe("Stopp");

    await page.clock.runFor(59_900);
    await expect.poll(() => time.innerText()).toBe("0:59");
    await page.clock.runFor(1_100);
    await expect.poll(() => time.innerText()).toBe("1:01");
    await page.clock.runFor((75 * 60 + 3) * 1000 - 61_000);
    await expect.poll(() => time.innerText()).toBe("75:03");

    await page.keyboard.press("Escape");
    await page.locator(".recording-stop").click();
    await expect.poll(actions).toEqual(["record-cancel", "record-area"]);
    expect(errors).toEqual([]);
    await page.close();
  });
});

describe("a recording view whose page comes up after recording-started", () => {
  it.each(["recording-bar", "recording-frame"])(
    "%s asks and shows the running look with the time run so far",
    async (label) => {
      fake.recordingElapsed = 65_400;
      const { page, errors } = await open(fake, label, "", {
        beforeLoad: (page) => page.clock.setFixedTime(1_000_000),
      });
      if (label === "recording-bar") {
        const time = page.locator(".recording-time");
        await time.waitFor();
        expect(await time.innerText()).toBe("1:05");
        expect(await page.locator(".recording-stop").count()).toBe(1);
      } else {
        await page.locator(".recording-frame.running").waitFor();
      }
      expect(fake.requests.filter((call) => call.command === "recording_elapsed")).toHaveLength(1);
      expect(errors).toEqual([]);
      await page.close();
    },
  );
});
