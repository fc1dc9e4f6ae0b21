// The geometry's own value types, in image pixels with fractions. Everything above (marks,
// renderer, tools) builds on these; nothing here knows a mark.

export interface Point {
  readonly x: number;
  readonly y: number;
}

// x, y is the top-left corner; a Rect held by a mark has width and height >= 0.
export interface Rect {
  readonly x: number;
  readonly y: number;
  readonly width: number;
  readonly height: number;
}
