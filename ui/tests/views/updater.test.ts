// The settings window's Updates tab in Chromium against the fake back end's updater model.
import { beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { FakeBackend, loadContract } from "../fake-backend";
import { emit, viewSuite } from "./harness";

let fake: FakeBackend;

const open = viewSuite();

beforeEach(() => {
  fake = new FakeBackend(loadContract());
});

const row = (page: Page, label: string) =>
  page.locator(".row").filter({ has: page.locator(".row-label", { hasText: label }) });
const status = (page: Page) => row(page, "Status").locator("output").textContent();
const button = (page: Page) => page.getByRole("button", { name: "Nach Updates suchen" });
const updaterCalls = () =>
  fake.requests
    .map((call) => call.command)
    .filter((name) => name.includes("update") || name === "plugin:app|version");

async function openUpdates(): Promise<{ page: Page; errors: string[] }> {
  const view = await open(fake, "settings", "?tab=updates", {
    size: { width: 820, height: 580 },
  });
  await view.page.locator(".panel-title", { hasText: "Updates" }).waitFor();
  return view;
}

describe("updater panel", () => {
  it("installs a known update at once and follows its download", async () => {
    fake.update = "0.4.1";
    const release = fake.hold("install_update");
    const { page, errors } = await openUpdates();
    await expect.poll(() => status(page)).toBe("Version 0.4.1: Starte …");
    expect(await row(page, "Installierte Version").locator(".row-control").textContent()).toBe(
      "0.4.0",
    );
    expect(await button(page).isDisabled()).toBe(true);
    await emit(page, "update-progress", { downloaded: 262_144, total: 1_150_000 });
    await expect.poll(() => status(page)).toBe("Version 0.4.1: Lade herunter … 22 % von 1,2 MB");
    await emit(page, "update-progress", { downloaded: 1_150_000, total: null });
    await expect.poll(() => status(page)).toBe("Version 0.4.1: Lade herunter … 1,2 MB");
    await emit(page, "update-progress", { downloaded: 1_150_000, total: 1_150_000 });
    await expect.poll(() => status(page)).toBe("Version 0.4.1: Installiere …");
    expect(updaterCalls()).toEqual(["plugin:app|version", "available_update", "install_update"]);
    expect(errors).toEqual([]);
    release();
    await page.close();
  });

  it("is up to date after a check that finds nothing, and ignores stray progress", async () => {
    fake.checkFinds = { version: null };
    const { page, errors } = await openUpdates();
    await expect.poll(() => status(page)).toBe("Tovrin ist auf dem neuesten Stand.");
    await emit(page, "update-progress", { downloaded: 5, total: 10 });
    expect(await status(page)).toBe("Tovrin ist auf dem neuesten Stand.");
    expect(await button(page).isDisabled()).toBe(false);
    expect(updaterCalls()).toEqual(["plugin:app|version", "available_update", "check_for_update"]);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("installs what the button's check finds and shows a rejection with the button enabled", async () => {
    const unreachable =
      "Der Update-Server ist nicht erreichbar. Bitte die Internetverbindung prüfen.";
    fake.checkFinds = { reject: unreachable };
    const { page, errors } = await openUpdates();
    await expect.poll(() => status(page)).toBe(unreachable);
    expect(await button(page).isDisabled()).toBe(false);

    const refused = "Das Update konnte nicht installiert werden: The signature verification failed";
    fake.checkFinds = { version: "0.5.0" };
    fake.installRejection = refused;
    const release = fake.hold("install_update");
    await button(page).click();
    await expect.poll(() => status(page)).toBe("Version 0.5.0: Starte …");
    release();
    await expect.poll(() => status(page)).toBe(refused);
    expect(await button(page).isDisabled()).toBe(false);
    expect(updaterCalls().slice(-2)).toEqual(["check_for_update", "install_update"]);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("starts over on every settings-tab for Updates, also when Updates is already shown", async () => {
    fake.checkFinds = { version: null };
    const { page, errors } = await openUpdates();
    await expect.poll(() => status(page)).toBe("Tovrin ist auf dem neuesten Stand.");
    // The tray's offer: the background check found a version while the window was hidden.
    fake.update = "0.4.2";
    const release = fake.hold("install_update");
    await emit(page, "settings-tab", "updates");
    await expect.poll(() => status(page)).toBe("Version 0.4.2: Starte …");
    expect(updaterCalls().slice(-3)).toEqual([
      "plugin:app|version",
      "available_update",
      "install_update",
    ]);
    expect(errors).toEqual([]);
    release();
    await page.close();
  });

  it("keeps a 20 px gap between the button row and the automatic check", async () => {
    const { page } = await openUpdates();
    const gap = await page.evaluate(() => {
      const rows = [...document.querySelectorAll(".panel .row")];
      const button = rows.find((row) => row.querySelector("button") !== null);
      const automatic = rows.find((row) => row.textContent?.startsWith("Automatisch"));
      if (button === undefined || automatic === undefined) return null;
      return automatic.getBoundingClientRect().top - button.getBoundingClientRect().bottom;
    });
    expect(gap).toBe(20);
    await page.close();
  });
});
