// Texts the editor derives from its state and from the back end's answers.
import type { Rect } from "../model/types";

export interface RecognitionAnswer {
  readonly found: "text" | "code" | "nothing";
  readonly text: string;
}

const ocrLimit = 60;

export function ocrMessage(result: RecognitionAnswer): string {
  const flat = result.text.replace(/\s+/gu, " ").trim();
  const shown = flat.length > ocrLimit ? flat.slice(0, ocrLimit) + "…" : flat;
  switch (result.found) {
    case "text":
      return `Text kopiert: ${shown}`;
    case "code":
      return `QR-Code kopiert: ${shown}`;
    case "nothing":
      return "Kein Text erkannt";
    default:
      throw new Error("Unerwarteter Fall: " + JSON.stringify(result.found));
  }
}

export type SizeUnit = "pt" | "px";

// Halves upwards, as the page rounds everywhere.
function roundHalfUp(value: number): number {
  return Math.floor(value + 0.5);
}

export function sizeReadout(
  crop: Rect,
  marquee: Rect | null,
  scale: number,
  unit: SizeUnit,
): { label: string; value: string } {
  const r = marquee ?? crop;
  const label = marquee === null ? "Bildgröße" : "Auswahl";
  const divisor = unit === "pt" ? scale : 1;
  const w = roundHalfUp(r.width / divisor);
  const h = roundHalfUp(r.height / divisor);
  return { label, value: `${w}×${h} ${unit}` };
}

// The file name of a saved path: what follows its last "\" or "/".
export function savedName(path: string): string {
  return path.slice(Math.max(path.lastIndexOf("\\"), path.lastIndexOf("/")) + 1);
}

export function zoomPercent(zoom: number): string {
  return `${roundHalfUp(zoom * 100)} %`;
}
