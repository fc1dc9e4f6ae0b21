import { describe, expect, it } from "vitest";
import { elapsedSeconds, elapsedText } from "./elapsed";

describe("elapsed time", () => {
  it.each([
    [0, "0:00"],
    [59_900, "0:59"],
    [60_000, "1:00"],
    [61_000, "1:01"],
    [(75 * 60 + 3) * 1000 + 999, "75:03"],
    [-500, "0:00"],
  ])("%i ms read %s", (ms, text) => {
    expect(elapsedText(elapsedSeconds(1_000_000 + ms, 1_000_000))).toBe(text);
  });
});
