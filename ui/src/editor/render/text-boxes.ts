// Text boxes for the hit test and the selection frame, laid out by the same function the
// renderer draws with, on a measuring surface of their own (kept per host for the page's life).
import { textLayout } from "../geometry/text-box";
import type { TextBoxLookup } from "../model/geometry";
import { browserHost } from "./host";
import { surfaceMeasure } from "./marks";
import type { DrawingSurface, SurfaceHost } from "./surface";

const measuringByHost = new WeakMap<SurfaceHost, DrawingSurface | null>();

function measuringSurface(host: SurfaceHost): DrawingSurface | null {
  if (!measuringByHost.has(host)) measuringByHost.set(host, host.createSurface(1, 1));
  return measuringByHost.get(host) ?? null;
}

// Without any 2D surface a text counts as the point at its origin.
export function textBoxLookup(scale: number, host: SurfaceHost = browserHost): TextBoxLookup {
  const surface = measuringSurface(host);
  return (mark) => {
    if (mark.kind !== "text" || surface === null) return undefined;
    return textLayout(mark, scale, surfaceMeasure(surface)).box;
  };
}
