// The capture overlay's logic, free of the page: gestures, the hovered window, the highlight,
// the badges, the loupe's place, and the draw state the native layer paints everything from.
import type {
  OverlayBadge,
  OverlayDrawState,
  OverlayInfo,
  OverlayLabel,
  Rect,
  Selection,
  WindowEntry,
} from "../../ipc/types";
import { rectFromPoints } from "../../editor/geometry/rect";

export interface Point {
  x: number;
  y: number;
}

export const loupeCanvas = 120;
export const loupeBorder = 2;
export const loupeBox = loupeCanvas + 2 * loupeBorder;
const loupeOffset = 24;
const loupeLabelRoom = 24;
const loupeGap = 6;
const minimumSide = 2;
const sizeBadgeLift = 26;
const windowBadgeInset = 8;

// The first listed (topmost) window containing the pointer; left and top edges inside.
export function hoveredWindow(info: OverlayInfo, pointer: Point | null): WindowEntry | null {
  if (info.mode !== "window" || !pointer) return null;
  return (
    info.windows.find(
      ({ frame }) =>
        frame.x <= pointer.x &&
        pointer.x < frame.x + frame.width &&
        frame.y <= pointer.y &&
        pointer.y < frame.y + frame.height,
    ) ?? null
  );
}

// What a button release gives: an area of at least 2 × 2, else the hovered window, else none.
export function releaseOutcome(
  start: Point | null,
  end: Point,
  hovered: WindowEntry | null,
): Selection | null {
  if (start) {
    const rect = rectFromPoints(start, end);
    if (rect.width >= minimumSide && rect.height >= minimumSide) return { kind: "area", rect };
  }
  return hovered ? { kind: "window", id: hovered.id } : null;
}

export interface SurfaceState {
  pointer: Point | null;
  dragStart: Point | null;
}

export interface Derived {
  selection: Rect | null;
  hovered: WindowEntry | null;
  guides: boolean;
  highlight: Rect | null;
}

export function derive(info: OverlayInfo, state: SurfaceState): Derived {
  const selection =
    state.dragStart && state.pointer ? rectFromPoints(state.dragStart, state.pointer) : null;
  const hovered = hoveredWindow(info, state.pointer);
  return {
    selection,
    hovered,
    guides: state.pointer !== null && selection === null && info.mode !== "window",
    highlight: selection ?? hovered?.frame ?? null,
  };
}

export type DrawState = OverlayDrawState;

export function drawState(info: OverlayInfo, state: SurfaceState): DrawState {
  const derived = derive(info, state);
  const { width, height } = info.display.frame;
  const loupe = state.pointer !== null && info.mode !== "window";
  // The size badge while dragging, else the hovered window's.
  const badges: OverlayBadge[] = [];
  if (derived.selection) badges.push(sizeBadge(derived.selection));
  else if (derived.hovered) badges.push(windowBadge(derived.hovered));
  return {
    highlight: derived.highlight,
    style: info.mode === "window" ? "window" : "area",
    guides: derived.guides,
    pointer: state.pointer,
    loupe,
    badges,
    label: loupe && state.pointer ? loupeLabel(state.pointer, width, height) : null,
  };
}

export function sameDrawState(a: DrawState, b: DrawState): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

export function sizeBadge(rect: Rect): OverlayBadge {
  return {
    left: rect.x,
    top: Math.max(0, rect.y - sizeBadgeLift),
    text: `${Math.round(rect.width)} × ${Math.round(rect.height)}`,
  };
}

export function windowBadge(entry: WindowEntry): OverlayBadge {
  return {
    left: entry.frame.x + windowBadgeInset,
    top: Math.max(0, entry.frame.y + windowBadgeInset),
    text: entry.title === "" ? entry.app : `${entry.app} – ${entry.title}`,
  };
}

// The loupe's box (canvas and border): right of and below the pointer, flipped at the edges.
export function loupePosition(pointer: Point, width: number, height: number): Point {
  let left = pointer.x + loupeOffset;
  if (left + loupeCanvas > width) left = pointer.x - loupeOffset - loupeCanvas;
  let top = pointer.y + loupeOffset;
  if (top + loupeCanvas + loupeLabelRoom > height) {
    top = pointer.y - loupeOffset - loupeCanvas - loupeLabelRoom;
  }
  return { x: left, y: top };
}

// The loupe's label, centred under its canvas.
export function loupeLabel(pointer: Point, width: number, height: number): OverlayLabel {
  const at = loupePosition(pointer, width, height);
  return {
    centre: at.x + loupeBox / 2,
    top: at.y + loupeBox + loupeGap,
    text: `${Math.round(pointer.x)}, ${Math.round(pointer.y)}`,
  };
}
