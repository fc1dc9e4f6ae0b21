// Coalesces redraw requests: however many changes arrive between two animation frames, the
// canvas is drawn once, in the next frame, with the latest state.
export interface FrameScheduler {
  request(): void;
  cancel(): void;
}

export interface FrameSource {
  requestFrame(callback: () => void): number;
  cancelFrame(handle: number): void;
}

const animationFrames: FrameSource = {
  requestFrame: (callback) => requestAnimationFrame(() => callback()),
  cancelFrame: (handle) => cancelAnimationFrame(handle),
};

export function createFrameScheduler(
  draw: () => void,
  frames: FrameSource = animationFrames,
): FrameScheduler {
  let pending: number | null = null;
  const run = (): void => {
    pending = null;
    draw();
  };
  return {
    request() {
      if (pending === null) pending = frames.requestFrame(run);
    },
    cancel() {
      if (pending !== null) frames.cancelFrame(pending);
      pending = null;
    },
  };
}
