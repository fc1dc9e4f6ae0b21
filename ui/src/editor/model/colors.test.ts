import { describe, expect, it } from "vitest";
import { contrastColor, formatColor, nextColorFormat, type ColorFormat } from "./colors";
import { highlighterPalette, markPalette } from "./marks";

describe("formatColor", () => {
  it.each([
    [255, 255, 255, "oklch(100.0% 0.000 0.0)"],
    [0, 0, 0, "oklch(0.0% 0.000 0.0)"],
    [128, 128, 128, "oklch(60.0% 0.000 0.0)"],
    [255, 0, 0, "oklch(62.8% 0.258 29.2)"],
    [0, 0, 255, "oklch(45.2% 0.313 264.1)"],
    [37, 18, 24, "oklch(21.2% 0.033 360.0)"],
    [229, 56, 59, "oklch(60.8% 0.209 25.3)"],
  ])("oklch of (%i, %i, %i) is %s", (r, g, b, text) => {
    expect(formatColor({ r, g, b }, "oklch")).toBe(text);
  });

  it("prints hue 0 for every grey and a real hue for the colours next to them", () => {
    for (let v = 0; v <= 255; v += 1) {
      expect(formatColor({ r: v, g: v, b: v }, "oklch")).toMatch(/ 0\.000 0\.0\)$/);
      expect(formatColor({ r: v, g: v, b: v ^ 1 }, "oklch")).not.toMatch(/ 0\.000 /);
    }
  });

  it.each([
    ["hex", "#000AFF"],
    ["rgb", "0, 10, 255"],
    ["cssRgba", "rgba(0, 10, 255, 1)"],
    ["nonsense", "#000AFF"],
  ])("(0, 10, 255) as %s is %s", (format, text) => {
    expect(formatColor({ r: 0, g: 10, b: 255 }, format as ColorFormat)).toBe(text);
  });
});

describe("nextColorFormat", () => {
  it.each([
    ["hex", "rgb"],
    ["rgb", "cssRgba"],
    ["cssRgba", "oklch"],
    ["oklch", "hex"],
    ["unknown", "hex"],
  ])("after %s comes %s", (format, next) => {
    expect(nextColorFormat(format as ColorFormat)).toBe(next);
  });
});

describe("contrastColor", () => {
  // Dark text wherever the colour's linear luminance is above 0.4.
  const contrastTable: Record<string, string> = {
    "#e5383b": "#ffffff",
    "#f77f00": "#ffffff",
    "#fcbf49": "#111111",
    "#2a9d8f": "#ffffff",
    "#3a86ff": "#ffffff",
    "#8338ec": "#ffffff",
    "#111111": "#ffffff",
    "#ffffff": "#111111",
    "#ffe74c": "#111111",
    "#a7f3a1": "#111111",
    "#9ad7ff": "#111111",
    "#ffb3d9": "#111111",
  };

  it.each([...markPalette, ...highlighterPalette])("%s takes its contrast colour", (hex) => {
    expect(contrastColor(hex)).toBe(contrastTable[hex]);
  });

  it.each([
    // Grey luminance 0.3968 and 0.4020.
    ["#a9a9a9", "#ffffff"],
    ["#aaaaaa", "#111111"],
  ])("%s next to the threshold takes %s", (hex, contrast) => {
    expect(contrastColor(hex)).toBe(contrast);
  });
});
