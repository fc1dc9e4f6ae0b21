// What one kind of mark is: how it is made and styled, where it lies, how the pointer hits,
// resizes, moves and draws it, and how it is drawn. Each kind is one module of this folder,
// listed once in registry.ts, which the model, the geometry, the renderer and the rail read.
import type { MeasureLine } from "../geometry/text-box";
import type { Handle, HandleName } from "../geometry/handles";
import type { Mark, Point, Rect, ToolStyle } from "../model/types";
import type { ShadowPaint } from "../render/marks";
import type { Origin, ShadowCache, StrokeLayer } from "../render/shadow";
import type { DrawingSurface, SurfaceHost } from "../render/surface";

// The box a text mark is drawn in (undefined: not known, the mark counts as its origin).
export type TextBoxLookup = (mark: Mark) => Rect | undefined;

// Image pixels at every zoom: smaller new marks and marquees are dropped at the release.
export const minMarkSize = 3;

// Where a mark lands on the surface and what its drawing may use beyond the surface: the
// crop's corner (surface pixel 0, 0), the host for scratch surfaces, and on screen the layer
// that keeps the newest stroke while it grows and the kept shadows of the other marks.
export interface MarkContext {
  readonly origin: Origin;
  readonly host: SurfaceHost;
  readonly strokes?: StrokeLayer | null;
  readonly shadows?: ShadowCache | null;
}

// The drawing classes in drawing order: every conceal, then every highlight, then the one shade
// of all spotlights, then the other marks; each class in list order.
export type DrawClass = "conceal" | "highlight" | "spotlight" | "mark";

// The mark fields a kind takes from the tool style, by mark field.
export type StyleFields<M extends Mark> = Partial<Record<keyof M, keyof ToolStyle>>;

// The rail's tool that makes the kind: its key letter and German label.
export interface KindTool {
  readonly key: string;
  readonly label: string;
}

export interface MarkKind<M extends Mark> {
  readonly tool: KindTool;
  readonly drawClass: DrawClass;
  readonly style: StyleFields<M>;
  // The new mark at the press point, styled from the tool style.
  create(at: Point, style: ToolStyle, id: string, counterValue: number): M;
  // Bounds never include the stroke width or an arrow's head.
  bounds(mark: M, lookup: TextBoxLookup, scale: number): Rect;
  hitTest(mark: M, p: Point, tolerance: number, lookup: TextBoxLookup, scale: number): boolean;
  // Order matters: where several handles are in reach, the first is taken.
  handles(mark: M): Handle[];
  resize(mark: M, name: HandleName, p: Point): M;
  move(mark: M, dx: number, dy: number): M;
  // A copy with every point and box of its geometry mapped (a reduced view's coordinates).
  mapGeometry(mark: M, point: (p: Point) => Point, rect: (r: Rect) => Rect): M;
  // The mark while the pointer that made it is dragged from start to q.
  drag(mark: M, start: Point, q: Point, shift: boolean): M;
  // Too small to keep once the drag that made it ends.
  isDegenerate(mark: M): boolean;
  // Draws the mark of class "mark"; the other classes draw in passes of their own.
  draw(
    surface: DrawingSurface,
    mark: M,
    s: number,
    context: MarkContext,
    shadow: ShadowPaint,
  ): void;
  // Where the drawing can change pixels (see render/ink.ts).
  ink(mark: M, s: number, measure: MeasureLine): Rect[];
  // The same ink in finer boxes along a long mark, pieces of at most `step` pixels.
  inkPieces?(mark: M, s: number, step: number): Rect[];
}
