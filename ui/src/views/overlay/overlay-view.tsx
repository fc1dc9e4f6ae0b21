// The capture overlay: one per display. The native layer paints the whole look (frozen image,
// shade, outline, guides, badges, loupe and its label) from the draw state handed over here;
// the page owns the gestures, the once-only finish and what the badges say, and paints nothing.
// In the program its view is never shown, so no animation frame ever comes and the input
// arrives from the window as "overlay-input"; shown (as in a browser), the surface's own
// pointer and key events serve.
import type { RefObject } from "preact";
import { useLayoutEffect, useRef, useState } from "preact/hooks";
import { fireAndForget } from "../../base/fire";
import {
  finishOverlay,
  getOverlayInfo,
  onOverlayInput,
  overlayReady,
  sendOverlayDrawState,
  type OverlayInput,
} from "../../ipc";
import type { OverlayInfo, Selection } from "../../ipc/types";
import {
  derive,
  drawState,
  releaseOutcome,
  sameDrawState,
  type DrawState,
  type Point,
} from "./overlay-model";
import "./overlay.css";

type PointerInput = Exclude<OverlayInput, { kind: "key" }>;
type InputHandler = RefObject<((input: PointerInput) => void) | null>;

export function OverlayView() {
  const [info, setInfo] = useState<OverlayInfo | null>(null);
  const finished = useRef(false);
  const pointerInput: InputHandler = useRef(null);

  const finish = (selection: Selection) => {
    if (finished.current) return;
    finished.current = true;
    fireAndForget(() => finishOverlay(selection))();
  };

  // A layout effect: a plain one would wait for an animation frame first (or a timeout while
  // hidden). The input is subscribed before the window can show.
  useLayoutEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") finish({ kind: "cancel" });
    };
    window.addEventListener("keydown", onKey);
    let mounted = true;
    let unsubscribe: (() => void) | null = null;
    onOverlayInput((input) => {
      if (input.kind === "key") {
        if (input.key === "Escape") finish({ kind: "cancel" });
      } else {
        pointerInput.current?.(input);
      }
    }).then(
      (stop) => {
        if (mounted) unsubscribe = stop;
        else stop();
      },
      (error: unknown) => console.error(error),
    );
    fireAndForget(async () => {
      const answer = await getOverlayInfo();
      if (!answer) return;
      setInfo(answer);
      await overlayReady();
    })();
    return () => {
      mounted = false;
      window.removeEventListener("keydown", onKey);
      unsubscribe?.();
    };
  }, []);

  if (!info) return null;
  return <OverlaySurface info={info} finish={finish} input={pointerInput} />;
}

// Hands the draw state to the native layer whenever it changed, with at most one hand-over on
// its way: the newest state follows when it is done.
function useDrawStateHandover(state: DrawState) {
  const sent = useRef<DrawState | null>(null);
  const latest = useRef(state);
  const busy = useRef(false);
  latest.current = state;
  useLayoutEffect(() => {
    const handOver = () => {
      const next = latest.current;
      if (busy.current || (sent.current && sameDrawState(sent.current, next))) return;
      busy.current = true;
      sent.current = next;
      fireAndForget(async () => {
        try {
          await sendOverlayDrawState(next);
        } finally {
          busy.current = false;
          handOver();
        }
      })();
    };
    handOver();
  });
}

function OverlaySurface({
  info,
  finish,
  input,
}: {
  info: OverlayInfo;
  finish: (selection: Selection) => void;
  input: InputHandler;
}) {
  const [pointer, setPointer] = useState<Point | null>(null);
  const [dragStart, setDragStart] = useState<Point | null>(null);
  // The release reads what the press set, rendered or not.
  const dragRef = useRef<Point | null>(null);
  const pointerRef = useRef<Point | null>(null);
  const { width, height } = info.display.frame;
  useDrawStateHandover(drawState(info, { pointer, dragStart }));

  // True when the press starts a drag.
  const press = (at: Point, button: number): boolean => {
    if (button !== 0) {
      finish({ kind: "cancel" });
      return false;
    }
    dragRef.current = at;
    setDragStart(at);
    return true;
  };
  const move = (at: Point) => {
    pointerRef.current = at;
    setPointer(at);
  };
  const release = (at: Point) => {
    const start = dragRef.current;
    dragRef.current = null;
    setDragStart(null);
    const hovered = derive(info, { pointer: pointerRef.current, dragStart: null }).hovered;
    const outcome = releaseOutcome(start, at, hovered);
    if (outcome) finish(outcome);
  };
  input.current = (event) => {
    const at = { x: event.x, y: event.y };
    if (event.kind === "down") press(at, event.button);
    else if (event.kind === "move") move(at);
    else release(at);
  };

  const at = (event: PointerEvent): Point => ({ x: event.clientX, y: event.clientY });
  const onPointerDown = (event: PointerEvent) => {
    if (press(at(event), event.button)) {
      (event.currentTarget as Element).setPointerCapture(event.pointerId);
    }
  };
  const onPointerMove = (event: PointerEvent) => move(at(event));
  const onPointerUp = (event: PointerEvent) => release(at(event));

  return (
    <div
      class={`overlay mode-${info.mode}`}
      style={{ width: `${width}px`, height: `${height}px` }}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerUp}
    />
  );
}
