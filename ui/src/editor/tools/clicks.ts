// Multiple clicks counted by the page: `pointerdown.detail` on a second press is 2 in
// WebKitGTK and 0 in Chromium, so neither can be trusted.
export const multiClickInterval = 500;
export const multiClickSlop = 4;

export interface ClickCounter {
  // The press's place in a run of clicks: 1 for a first press, 2 for a double click, ...
  press(pointerId: number, time: number, x: number, y: number): number;
  // The last press ended otherwise than as a click (it moved a window): the next one is a first.
  reset(): void;
}

export function createClickCounter(): ClickCounter {
  let last: { pointerId: number; time: number; x: number; y: number; count: number } | null = null;
  return {
    press(pointerId, time, x, y) {
      const follows =
        last !== null &&
        last.pointerId === pointerId &&
        time - last.time <= multiClickInterval &&
        Math.hypot(x - last.x, y - last.y) <= multiClickSlop;
      const count = follows && last !== null ? last.count + 1 : 1;
      last = { pointerId, time, x, y, count };
      return count;
    },
    reset() {
      last = null;
    },
  };
}
