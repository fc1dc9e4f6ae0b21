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
    [
      "WebKitGTK",
      "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/16.0 Safari/605.1.15",
      "linux",
    ],
    [
      "headless Chromium",
      "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) HeadlessChrome/120.0.0.0 Safari/537.36",
      "linux",
    ],
    [
      "Safari on macOS",
      "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15",
      "mac",
    ],
    [
      "Edge on Windows",
      "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36 Edg/120.0.0.0",
      "windows",
    ],
  ])("%s is %s", (_name, userAgent, name) => {
    expect(platformName(userAgent)).toBe(name);
  });
});
