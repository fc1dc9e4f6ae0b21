import { describe, expect, it } from "vitest";
import { assertNever } from "./assert";
import { shortcutLabel } from "./platform";
import { firstSettingsTab, routeView, viewName } from "./routing";

describe("routing by label", () => {
  it.each([
    ["overlay-3", "overlay", "overlay"],
    ["pin-12", "pin", "pin"],
    ["pin-x", "pin", "pin-x"],
    ["overlay", "editor", "overlay"],
    ["recording-frame-2", "editor", "recording-frame"],
    ["recording-frame", "recording-frame", "recording-frame"],
    ["recording-bar", "recording-bar", "recording-bar"],
    ["settings", "settings", "settings"],
    ["thumbnail", "thumbnail", "thumbnail"],
    ["welcome", "welcome", "welcome"],
    ["permission", "permission", "permission"],
    ["editor", "editor", "editor"],
    ["Settings", "editor", "Settings"],
    ["", "editor", ""],
    ["a-1-2", "editor", "a-1"],
  ])("%s shows %s with data-view %s", (label, view, name) => {
    expect(routeView(label)).toBe(view);
    expect(viewName(label)).toBe(name);
  });

  it.each([
    ["?tab=updates", "updates"],
    ["?tab=t3", "t3"],
    ["?tab=foo", "general"],
    ["", "general"],
  ])("settings query %s opens tab %s", (search, tab) => {
    expect(firstSettingsTab(search)).toBe(tab);
  });
});

describe("shortcutLabel", () => {
  it.each([
    ["⌘Z", "Strg+Z"],
    ["⇧⌘Z", "Strg+Umschalt+Z"],
    ["⇧⌘C", "Strg+Umschalt+C"],
    ["⌘,", "Strg+,"],
    ["⌃⌘Z", "Strg+Z"],
    ["⌥⇧⌘S", "Strg+Alt+Umschalt+S"],
    ["Esc", "Esc"],
  ])("%s reads %s off the Mac", (text, label) => {
    expect(shortcutLabel(text, false)).toBe(label);
  });

  it("leaves the text as it is on the Mac", () => {
    expect(shortcutLabel("⇧⌘Z", true)).toBe("⇧⌘Z");
  });
});

describe("assertNever", () => {
  it("names the unexpected value", () => {
    expect(() => assertNever({ kind: "x" } as never)).toThrow('Unerwarteter Fall: {"kind":"x"}');
    expect(() => assertNever(undefined as never)).toThrow("Unerwarteter Fall: undefined");
  });
});
