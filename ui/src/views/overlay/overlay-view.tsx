// The capture overlay: one per display. The native layer paints the frozen image, the shade,
// the outline, the guides and the loupe from the draw state handed over here; the page owns
// the gestures, the once-only finish and the badges.
import { useEffect, useRef, useState } from "preact/hooks";
import { fireAndForget } from "../../entry/fire";
import { finishOverlay, getOverlayInfo, overlayReady, sendOverlayDrawState } from "../../ipc";
import type { OverlayInfo, Selection } from "../../ipc/types";
import {
  derive,
  drawState,
  loupeLabel,
  releaseOutcome,
  sameDrawState,
  sizeBadge,
  windowBadge,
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
// changed.
function useDrawStateHandover(state: DrawState) {
  const sent = useRef<DrawState | null>(null);
  const latest = useRef(state);
  const frame = useRef<number | null>(null);
  latest.current = state;
  useEffect(() => {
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
  const state = { pointer, dragStart };
  const derived = derive(info, state);
  useDrawStateHandover(drawState(info, state));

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

  const size = derived.selection ? sizeBadge(derived.selection) : null;
  const badge = !derived.selection && derived.hovered ? windowBadge(derived.hovered) : null;
  const label = pointer && info.mode !== "window" ? loupeLabel(pointer, width, height) : null;
  return (
    <div
      class={`overlay mode-${info.mode}`}
      style={{ width: `${width}px`, height: `${height}px` }}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerUp}
    >
      {size && (
        <div class="selection-size" style={{ left: `${size.left}px`, top: `${size.top}px` }}>
          {size.text}
        </div>
      )}
      {badge && (
        <div
          class="selection-size window-badge"
          style={{ left: `${badge.left}px`, top: `${badge.top}px` }}
        >
          {badge.text}
        </div>
      )}
      {label && (
        <div class="loupe-label" style={{ left: `${label.centre}px`, top: `${label.top}px` }}>
          {label.text}
        </div>
      )}
    </div>
  );
}
