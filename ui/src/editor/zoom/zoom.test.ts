import { describe, expect, it } from "vitest";
import { zoomPercent } from "../texts/texts";
import { resolveZoom, wheelSteps, zoomBy } from "./zoom";

describe("zoom", () => {
  it("steps from fit, rounds the readout halves up and stops at the limits", () => {
    expect(zoomPercent(zoomBy("fit", 0.5, 1.25))).toBe("63 %");
    expect(zoomBy("fit", 0.5, 0.8)).toBeCloseTo(0.4, 12);
    const ins: string[] = [];
    let zoom = 1;
    for (let i = 0; i < 14; i += 1) ins.push(zoomPercent((zoom = zoomBy(zoom, 1, 1.25))));
    expect(ins.slice(0, 3)).toEqual(["125 %", "156 %", "195 %"]);
    expect(ins[12]).toBe("1600 %");
    expect(ins[11]).not.toBe("1600 %");
    expect(ins[13]).toBe("1600 %");
    zoom = 1;
    const outs: string[] = [];
    for (let i = 0; i < 15; i += 1) outs.push(zoomPercent((zoom = zoomBy(zoom, 1, 1 / 1.25))));
    expect([outs[12], outs[13], outs[14]]).toEqual([zoomPercent(0.8 ** 13), "5 %", "5 %"]);
  });

  it("keeps a fit value of zero or less at the lower limit", () => {
    expect(resolveZoom("fit", -0.2)).toBe(0.05);
    expect(resolveZoom("fit", 0)).toBe(0.05);
    // A real fit value below the lower limit is shown as it is; only steps are held within.
    expect(resolveZoom("fit", 0.02)).toBe(0.02);
    expect(zoomBy("fit", 0.02, 1.25)).toBeCloseTo(0.05, 12);
  });

  it.each<[string, number[], number[]]>([
    ["a notch of any size is one step", [-80, -100, -120, 100], [1, 1, 1, -1]],
    ["a touchpad's small deltas add up to a step", [-20, -20, -20, -20], [0, 0, 1, 0]],
    ["a turn of direction drops what was pending", [-40, 30, 30], [0, 0, -1]],
    ["a notch after small deltas is one step", [-30, -100, -30], [0, 1, 0]],
  ])("wheel: %s", (_name, deltas, steps) => {
    let pending = 0;
    const taken = deltas.map((deltaY) => {
      const next = wheelSteps(pending, deltaY);
      pending = next.pending;
      return next.steps;
    });
    expect(taken).toEqual(steps);
  });
});
