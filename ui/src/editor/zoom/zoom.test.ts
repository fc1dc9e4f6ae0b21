import { describe, expect, it } from "vitest";
import { zoomPercent } from "../texts/texts";
import { resolveZoom, wheelFactor, zoomBy } from "./zoom";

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

  it("keeps a fit value of zero or less at the lower limit and the wheel on e per 100", () => {
    expect(resolveZoom("fit", -0.2)).toBe(0.05);
    expect(resolveZoom("fit", 0)).toBe(0.05);
    // A real fit value below the lower limit is shown as it is; only steps are held within.
    expect(resolveZoom("fit", 0.02)).toBe(0.02);
    expect(zoomBy("fit", 0.02, 1.25)).toBeCloseTo(0.05, 12);
    expect(wheelFactor(100)).toBeCloseTo(Math.exp(-1), 12);
    expect(wheelFactor(-100)).toBeCloseTo(Math.E, 12);
  });
});
