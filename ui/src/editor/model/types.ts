// The annotation model: image-pixel geometry, the ten mark kinds, the tool style.
// Everything here is an immutable value; edits build new records (see marks.ts).
import type { Point, Rect } from "../geometry/types";

export type { Point, Rect };

export type ArrowStyle = "solid" | "open";
export type FillMode = "outline" | "filled";
export type ConcealMode = "pixelate" | "blur";
export type TextStyle = "plain" | "label";

interface MarkBase {
  readonly id: string;
}

export interface ArrowMark extends MarkBase {
  readonly kind: "arrow";
  readonly from: Point;
  readonly to: Point;
  readonly color: string;
  readonly size: number;
  readonly arrowStyle: ArrowStyle;
}

export interface LineMark extends MarkBase {
  readonly kind: "line";
  readonly from: Point;
  readonly to: Point;
  readonly color: string;
  readonly size: number;
  readonly dashed: boolean;
}

export interface RectMark extends MarkBase {
  readonly kind: "rect";
  readonly rect: Rect;
  readonly color: string;
  readonly size: number;
  readonly fill: FillMode;
}

export interface OvalMark extends MarkBase {
  readonly kind: "oval";
  readonly rect: Rect;
  readonly color: string;
  readonly size: number;
  readonly fill: FillMode;
}

export interface FreehandMark extends MarkBase {
  readonly kind: "freehand";
  readonly points: readonly Point[];
  readonly color: string;
  readonly size: number;
}

export interface HighlightMark extends MarkBase {
  readonly kind: "highlight";
  readonly rect: Rect;
  readonly color: string;
}

export interface ConcealMark extends MarkBase {
  readonly kind: "conceal";
  readonly rect: Rect;
  readonly mode: ConcealMode;
}

export interface SpotlightMark extends MarkBase {
  readonly kind: "spotlight";
  readonly rect: Rect;
}

export interface CounterMark extends MarkBase {
  readonly kind: "counter";
  readonly center: Point;
  readonly color: string;
  readonly size: number;
  readonly value: number;
}

export interface TextMark extends MarkBase {
  readonly kind: "text";
  readonly origin: Point;
  readonly text: string;
  readonly color: string;
  readonly size: number;
  readonly textStyle: TextStyle;
}

export type Mark =
  | ArrowMark
  | LineMark
  | RectMark
  | OvalMark
  | FreehandMark
  | HighlightMark
  | ConcealMark
  | SpotlightMark
  | CounterMark
  | TextMark;

export type MarkKind = Mark["kind"];
export type SegmentMark = ArrowMark | LineMark;
export type RectKindMark = RectMark | OvalMark | HighlightMark | ConcealMark | SpotlightMark;

export interface EditorDocument {
  readonly width: number;
  readonly height: number;
  // Device pixels per logical pixel; image pixels per point.
  readonly scale: number;
  readonly crop: Rect;
  // Stacking order: first is lowest.
  readonly marks: readonly Mark[];
}

export interface ToolStyle {
  readonly arrowStyle: ArrowStyle;
  readonly color: string;
  readonly concealMode: ConcealMode;
  readonly dashed: boolean;
  readonly fill: FillMode;
  readonly fontSize: number;
  readonly highlightColor: string;
  readonly size: number;
  readonly textStyle: TextStyle;
}

export type ToolId = "select" | MarkKind;
