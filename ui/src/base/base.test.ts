import { describe, expect, it } from "vitest";
import { assertNever } from "./assert";
import { platformName, shortcutLabel } from "./platform";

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

describe("platformName", () => {
  it.each([
    [true, "mac"],
    [false, "windows"],
  ])("with isMac %s is %s", (mac, name) => {
    expect(platformName(mac)).toBe(name);
  });
});
