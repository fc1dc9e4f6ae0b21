// Where a text mark's lines go: the one layout both the renderer (to draw) and the hit test (to
// find the text's box) use, so a press hits exactly what is drawn, also before the first frame.
import type { Point, Rect } from "./types";

export const textLineHeight = 1.25;

// What the layout needs of a text mark.
export interface TextBoxInput {
  readonly origin: Point;
  readonly text: string;
  readonly size: number;
  readonly textStyle: "plain" | "label";
}

// The advance width of one line at the given pixel size of the mark font.
export type MeasureLine = (line: string, fontPx: number) => number;

export interface TextLayout {
  readonly box: Rect;
  readonly lines: readonly string[];
  // Font size in image pixels, rounded: the size the text is drawn at.
  readonly fontPx: number;
  readonly pitch: number;
  // The label's coloured margin around the letters; 0 for plain text.
  readonly inset: number;
}

// Lines split at line feeds, never wrapped; an empty text is still half a letter wide.
export function textLayout(mark: TextBoxInput, scale: number, measure: MeasureLine): TextLayout {
  const fontPx = Math.round(mark.size * scale);
  const pitch = textLineHeight * fontPx;
  const lines = mark.text.split("\n");
  let widest = 0.5 * fontPx;
  for (const line of lines) widest = Math.max(widest, measure(line, fontPx));
  const inset = mark.textStyle === "label" ? 0.35 * fontPx : 0;
  const box = {
    x: mark.origin.x,
    y: mark.origin.y,
    width: widest + 2 * inset,
    height: lines.length * pitch + 2 * inset,
  };
  return { box, lines, fontPx, pitch, inset };
}
