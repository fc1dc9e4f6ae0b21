import { describe, expect, it } from "vitest";
import { createFrameScheduler, type FrameSource } from "./scheduler";

function fakeFrames(): FrameSource & { tick(): void; pending(): number } {
  let queue = new Map<number, () => void>();
  let next = 1;
  return {
    requestFrame(callback) {
      queue.set(next, callback);
      return next++;
    },
    cancelFrame(handle) {
      queue.delete(handle);
    },
    tick() {
      const due = queue;
      queue = new Map();
      for (const callback of due.values()) callback();
    },
    pending: () => queue.size,
  };
}

describe("frame scheduler", () => {
  it("draws once per frame however many requests arrive", () => {
    const frames = fakeFrames();
    let draws = 0;
    const scheduler = createFrameScheduler(() => (draws += 1), frames);
    for (let i = 0; i < 50; i += 1) scheduler.request();
    expect(draws).toBe(0);
    expect(frames.pending()).toBe(1);
    frames.tick();
    expect(draws).toBe(1);
    frames.tick();
    expect(draws).toBe(1);
    scheduler.request();
    frames.tick();
    expect(draws).toBe(2);
  });

  it("cancels a pending frame without drawing", () => {
    const frames = fakeFrames();
    let draws = 0;
    const scheduler = createFrameScheduler(() => (draws += 1), frames);
    scheduler.request();
    scheduler.cancel();
    frames.tick();
    expect(draws).toBe(0);
    expect(frames.pending()).toBe(0);
  });
});
