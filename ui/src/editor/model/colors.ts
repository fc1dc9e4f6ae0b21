// Colour texts for the pixel readout and the contrast colour drawn on top of mark colours.

export interface RgbColor {
  readonly r: number;
  readonly g: number;
  readonly b: number;
}

export type ColorFormat = "hex" | "rgb" | "cssRgba" | "oklch";

export const colorFormats: readonly ColorFormat[] = ["hex", "rgb", "cssRgba", "oklch"];

export interface Oklch {
  readonly l: number;
  readonly c: number;
  readonly h: number;
}

export function srgbToLinear(channel: number): number {
  const v = channel / 255;
  return v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4);
}

export function hexByte(value: number): string {
  return value.toString(16).toUpperCase().padStart(2, "0");
}

export function toOklch({ r, g, b }: RgbColor): Oklch {
  const R = srgbToLinear(r);
  const G = srgbToLinear(g);
  const B = srgbToLinear(b);
  const l = Math.cbrt(0.4122214708 * R + 0.5363325363 * G + 0.0514459929 * B);
  const m = Math.cbrt(0.2119034982 * R + 0.6806995451 * G + 0.1073969566 * B);
  const s = Math.cbrt(0.0883024619 * R + 0.2817188376 * G + 0.6299787005 * B);
  const L = 0.2104542553 * l + 0.793617785 * m - 0.0040720468 * s;
  const A = 1.9779984951 * l - 2.428592205 * m + 0.4505937099 * s;
  const Bb = 0.0259040371 * l + 0.7827717662 * m - 0.808675766 * s;
  let h = (Math.atan2(Bb, A) * 180) / Math.PI;
  if (h < 0) h += 360;
  return { l: L, c: Math.sqrt(A * A + Bb * Bb), h };
}

// toFixed works on the exact double value and picks the larger neighbour on an exact half,
// which is the rounding these texts need (all values here are 0 or more).
function fixed(value: number, decimals: number): string {
  return value.toFixed(decimals);
}

export function formatColor(color: RgbColor, format: ColorFormat): string {
  const { r, g, b } = color;
  switch (format) {
    case "rgb":
      return `${r}, ${g}, ${b}`;
    case "cssRgba":
      return `rgba(${r}, ${g}, ${b}, 1)`;
    case "oklch": {
      const { l, c, h } = toOklch(color);
      const hue = c < 0.0001 ? 0 : h;
      return `oklch(${fixed(l * 100, 1)}% ${fixed(c, 3)} ${fixed(hue, 1)})`;
    }
    default:
      // "hex", and whatever unknown value a settings file brings.
      return "#" + hexByte(r) + hexByte(g) + hexByte(b);
  }
}

export function nextColorFormat(format: ColorFormat): ColorFormat {
  const index = colorFormats.indexOf(format);
  if (index < 0) return "hex";
  return colorFormats[(index + 1) % colorFormats.length] ?? "hex";
}

// "#111111" on light colours, "#ffffff" on dark ones; the threshold is linear luminance 0.4.
export function contrastColor(hex: string): string {
  const n = parseInt(hex.slice(1), 16);
  const r = Math.floor(n / 65536) % 256;
  const g = Math.floor(n / 256) % 256;
  const b = n % 256;
  const y = 0.2126 * srgbToLinear(r) + 0.7152 * srgbToLinear(g) + 0.0722 * srgbToLinear(b);
  return y > 0.4 ? "#111111" : "#ffffff";
}
