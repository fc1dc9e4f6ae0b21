import { describe, expect, it } from "vitest";
import { ocrMessage, savedName, sizeReadout } from "./texts";

describe("ocrMessage", () => {
  const sixty = "a".repeat(60);
  it.each<[string, "text" | "code" | "nothing", string, string]>([
    ["60 code units are shown whole", "text", sixty, `Text kopiert: ${sixty}`],
    ["61 are cut to 60 and …", "text", sixty + "b", `Text kopiert: ${sixty}…`],
    [
      "mixed white space becomes one blank",
      "code",
      "  eins \n\t zwei ",
      "QR-Code kopiert: eins zwei",
    ],
    ["nothing ignores the text", "nothing", "Rest", "Kein Text erkannt"],
  ])("%s", (_name, found, text, message) => {
    expect(ocrMessage({ found, text })).toBe(message);
  });
});

describe("sizeReadout and saved names", () => {
  const crop = { x: 0, y: 0, width: 2400, height: 1600 };
  it.each([
    [
      "a marquee in points rounds halves up",
      { x: 0, y: 0, width: 301.5, height: 200 },
      "pt",
      "Auswahl",
      "151×100 pt",
    ],
    [
      "a marquee in pixels",
      { x: 0, y: 0, width: 301.5, height: 200 },
      "px",
      "Auswahl",
      "302×200 px",
    ],
    ["without a marquee the crop", null, "pt", "Bildgröße", "1200×800 pt"],
  ] as const)("%s", (_name, marquee, unit, label, value) => {
    expect(sizeReadout(crop, marquee, 2, unit)).toEqual({ label, value });
  });

  it.each([
    ["C:\\Users\\a\\Tovrin 1.png", "Tovrin 1.png"],
    ["/home/a/Bilder/Tovrin 2.jpg", "Tovrin 2.jpg"],
    ["Tovrin.png", "Tovrin.png"],
  ])("%s is named %s", (path, name) => {
    expect(savedName(path)).toBe(name);
  });
});
