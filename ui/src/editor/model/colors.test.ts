import { describe, expect, it } from "vitest";
import {
  contrastColor,
  formatColor,
  nextColorFormat,
  srgbToLinear,
  type ColorFormat,
} from "./colors";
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
  it.each([
    ["#e5383b", 0.198, "#ffffff"],
    ["#f77f00", 0.35, "#ffffff"],
    ["#fcbf49", 0.584, "#111111"],
    ["#2a9d8f", 0.266, "#ffffff"],
    ["#3a86ff", 0.252, "#ffffff"],
    ["#8338ec", 0.137, "#ffffff"],
    ["#111111", 0.006, "#ffffff"],
    ["#ffffff", 1.0, "#111111"],
    ["#ffe74c", 0.789, "#111111"],
    ["#a7f3a1", 0.749, "#111111"],
    ["#9ad7ff", 0.627, "#111111"],
    ["#ffb3d9", 0.585, "#111111"],
  ])("%s (luminance %f) takes %s", (hex, luminance, contrast) => {
    const n = parseInt(hex.slice(1), 16);
    const y =
      0.2126 * srgbToLinear(n >> 16) +
      0.7152 * srgbToLinear((n >> 8) & 255) +
      0.0722 * srgbToLinear(n & 255);
    expect(y).toBeCloseTo(luminance, 3);
    expect(contrastColor(hex)).toBe(contrast);
  });

  it("has a row for every palette colour", () => {
    const table = [
      "#e5383b",
      "#f77f00",
      "#fcbf49",
      "#2a9d8f",
      "#3a86ff",
      "#8338ec",
      "#111111",
      "#ffffff",
    ];
    expect(markPalette).toEqual(table);
    expect(highlighterPalette).toEqual(["#ffe74c", "#a7f3a1", "#9ad7ff", "#ffb3d9"]);
  });
});
