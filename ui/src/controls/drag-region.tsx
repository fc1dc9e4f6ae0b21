// The one drag-region control. A primary press on the element itself (not on a control inside
// it) moves the window, but only once the held pointer has travelled 3 px: handing the pointer
// to the window manager at the press would swallow the second press of a double click, which
// toggles maximisation.
import type { ComponentChildren, TargetedMouseEvent, TargetedPointerEvent } from "preact";
import { useRef } from "preact/hooks";
import { fireAndForget } from "../base/fire";
import { startDragging, toggleMaximize } from "../ipc/shell";

export const dragThreshold = 3;

export interface DragTracker {
  press(x: number, y: number): void;
  // True exactly once per press: when the held pointer first reaches the threshold.
  move(x: number, y: number, primaryHeld: boolean): boolean;
  release(): void;
}

export function dragTracker(threshold: number = dragThreshold): DragTracker {
  let start: { x: number; y: number } | null = null;
  return {
    press(x, y) {
      start = { x, y };
    },
    move(x, y, primaryHeld) {
      if (!start) return false;
      if (!primaryHeld) {
        start = null;
        return false;
      }
      if (Math.hypot(x - start.x, y - start.y) < threshold) return false;
      start = null;
      return true;
    },
    release() {
      start = null;
    },
  };
}

// Pointer handlers that start a window move after the threshold; `onlySelf` limits presses to
// the element itself; `onMove` hears of every move started. Shared by the drag region and the
// pinned image.
export function useWindowDrag(onlySelf: boolean, onMove?: () => void) {
  const tracker = useRef<DragTracker>(dragTracker());
  return {
    onPointerDown: (event: TargetedPointerEvent<HTMLElement>) => {
      if (event.button !== 0) return;
      if (onlySelf && event.target !== event.currentTarget) return;
      tracker.current.press(event.clientX, event.clientY);
    },
    onPointerMove: (event: TargetedPointerEvent<HTMLElement>) => {
      if (tracker.current.move(event.clientX, event.clientY, (event.buttons & 1) === 1)) {
        onMove?.();
        fireAndForget(startDragging)();
      }
    },
    onPointerUp: () => tracker.current.release(),
    onPointerCancel: () => tracker.current.release(),
  };
}

type RegionTag = "header" | "div" | "span" | "footer";

export interface DragRegionProps {
  as?: RegionTag;
  class?: string;
  children?: ComponentChildren;
  // A double press on the element itself toggles maximisation unless this is false.
  maximize?: boolean;
}

export function DragRegion({
  as = "div",
  class: className,
  children,
  maximize = true,
}: DragRegionProps) {
  const handlers = useWindowDrag(true);
  const Tag = as;
  return (
    <Tag
      class={className}
      data-drag-region=""
      {...handlers}
      onDblClick={(event: TargetedMouseEvent<HTMLElement>) => {
        if (!maximize || event.button !== 0 || event.target !== event.currentTarget) return;
        fireAndForget(toggleMaximize)();
      }}
    >
      {children}
    </Tag>
  );
}
