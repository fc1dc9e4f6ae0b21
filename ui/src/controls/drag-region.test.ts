import { describe, expect, it } from "vitest";
import { dragTracker } from "./drag-region";

describe("dragTracker", () => {
  it.each([
    { name: "2.9 px held stays a press", moves: [[2.9, 0, true]], starts: [false] },
    { name: "3 px held starts the move", moves: [[3, 0, true]], starts: [true] },
    { name: "diagonal distance counts", moves: [[2.2, 2.2, true]], starts: [true] },
    {
      name: "starts once per press",
      moves: [
        [4, 0, true],
        [8, 0, true],
      ],
      starts: [true, false],
    },
    {
      name: "a move with the button up ends the press",
      moves: [
        [1, 0, false],
        [5, 0, true],
      ],
      starts: [false, false],
    },
  ] as const)("$name", ({ moves, starts }) => {
    const tracker = dragTracker();
    tracker.press(10, 10);
    expect(moves.map(([dx, dy, held]) => tracker.move(10 + dx, 10 + dy, held))).toEqual(starts);
  });

  it("a release or no press never starts a move", () => {
    const tracker = dragTracker();
    expect(tracker.move(50, 50, true)).toBe(false);
    tracker.press(0, 0);
    tracker.release();
    expect(tracker.move(50, 50, true)).toBe(false);
  });
});
