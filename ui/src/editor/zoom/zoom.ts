// The editor's zoom: `fit` follows the stage, a number is fixed. Limits keep the view scale
// away from 0, where the hit tolerance (view pixels / view scale) would be infinite.
export type ZoomMode = "fit" | number;

export const zoomStep = 1.25;
export const minZoom = 0.05;
export const maxZoom = 16;
export const stageMargin = 64;

export function clampZoom(zoom: number): number {
  return Math.min(maxZoom, Math.max(minZoom, zoom));
}

// A fit value is shown as it is, also below the lower limit; only one of zero or less (a stage
// not measured yet, or too small for the margins) is replaced, since nothing may divide by it.
export function resolveZoom(mode: ZoomMode, fit: number): number {
  if (mode !== "fit") return mode;
  return fit > 0 ? fit : minZoom;
}

// A step always starts from the zoom in force, so the first step from fit leaves fit mode.
export function zoomBy(mode: ZoomMode, fit: number, factor: number): number {
  return clampZoom(resolveZoom(mode, fit) * factor);
}

// A wheel notch is one zoom step, whatever its delta (WebKitGTK gives about 80 pixels, Chromium
// 100 or 120); the small deltas of a touchpad add up to one. Answers the steps (up is in, a
// negative delta) and the delta still pending, which a turn of direction drops.
export const wheelNotch = 50;

export function wheelSteps(pending: number, deltaY: number): { steps: number; pending: number } {
  if (Math.abs(deltaY) >= wheelNotch) return { steps: -Math.sign(deltaY), pending: 0 };
  const sum = pending * deltaY < 0 ? deltaY : pending + deltaY;
  if (Math.abs(sum) < wheelNotch) return { steps: 0, pending: sum };
  return { steps: -Math.sign(sum), pending: 0 };
}
