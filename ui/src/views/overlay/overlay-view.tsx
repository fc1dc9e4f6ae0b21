// The capture overlay: one per display. The native layer paints the whole look (frozen image,
// shade, outline, guides, badges, loupe and its label) from the draw state handed over here;
// the page owns the gestures, the once-only finish and what the badges say, and paints nothing.
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { fireAndForget } from "../../entry/fire";
import { finishOverlay, getOverlayInfo, overlayReady, sendOverlayDrawState } from "../../ipc";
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

export function OverlayView() {
  const [info, setInfo] = useState<OverlayInfo | null>(null);
  const finished = useRef(false);

  const finish = (selection: Selection) => {
    if (finished.current) return;
    finished.current = true;
    fireAndForget(() => finishOverlay(selection))();
  };

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") finish({ kind: "cancel" });
    };
    window.addEventListener("keydown", onKey);
    fireAndForget(async () => {
      const answer = await getOverlayInfo();
      if (!answer) return;
      setInfo(answer);
      await overlayReady();
    })();
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  if (!info) return null;
  return <OverlaySurface info={info} finish={finish} />;
}

// Hands the draw state to the native layer at most once per animation frame, and only when it
// changed. The frame is asked for as soon as a render commits: an effect runs only after the
// next frame, so each change would wait two.
function useDrawStateHandover(state: DrawState) {
  const sent = useRef<DrawState | null>(null);
  const latest = useRef(state);
  const frame = useRef<number | null>(null);
  latest.current = state;
  useLayoutEffect(() => {
    if (sent.current && sameDrawState(sent.current, state)) return;
    if (frame.current !== null) return;
    frame.current = requestAnimationFrame(() => {
      frame.current = null;
      const next = latest.current;
      if (sent.current && sameDrawState(sent.current, next)) return;
      sent.current = next;
      fireAndForget(() => sendOverlayDrawState(next))();
    });
  });
  useEffect(
    () => () => {
      if (frame.current !== null) cancelAnimationFrame(frame.current);
    },
    [],
  );
}

function OverlaySurface({
  info,
  finish,
}: {
  info: OverlayInfo;
  finish: (selection: Selection) => void;
}) {
  const [pointer, setPointer] = useState<Point | null>(null);
  const [dragStart, setDragStart] = useState<Point | null>(null);
  // The release reads what the press set, rendered or not.
  const dragRef = useRef<Point | null>(null);
  const pointerRef = useRef<Point | null>(null);
  const { width, height } = info.display.frame;
  useDrawStateHandover(drawState(info, { pointer, dragStart }));

  const at = (event: PointerEvent): Point => ({ x: event.clientX, y: event.clientY });
  const onPointerDown = (event: PointerEvent) => {
    if (event.button !== 0) {
      finish({ kind: "cancel" });
      return;
    }
    (event.currentTarget as Element).setPointerCapture(event.pointerId);
    const start = at(event);
    dragRef.current = start;
    setDragStart(start);
  };
  const onPointerMove = (event: PointerEvent) => {
    const p = at(event);
    pointerRef.current = p;
    setPointer(p);
  };
  const onPointerUp = (event: PointerEvent) => {
    const start = dragRef.current;
    dragRef.current = null;
    setDragStart(null);
    const hovered = derive(info, { pointer: pointerRef.current, dragStart: null }).hovered;
    const outcome = releaseOutcome(start, at(event), hovered);
    if (outcome) finish(outcome);
  };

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
