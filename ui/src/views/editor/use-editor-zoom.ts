// The editor's zoom: fit or a fixed factor of the crop in the stage's room, stepped by the
// action table and Ctrl+wheel, toggled from the status bar.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "preact/hooks";
import { systemKeyHeld } from "../../base/system-key";
import type { EditorDocument } from "../../editor/model/types";
import {
  resolveZoom,
  stageMargin,
  wheelSteps,
  zoomBy,
  zoomStep,
  type ZoomMode,
} from "../../editor/zoom/zoom";
import { fitScale, useElementSize } from "../../hooks";

type Size = { width: number; height: number };

export function useEditorZoom(doc: EditorDocument, onRoom?: (room: Size) => void) {
  const [zoomMode, setZoomMode] = useState<ZoomMode>("fit");
  const stageRef = useRef<HTMLElement>(null);
  const stage = useElementSize(stageRef);
  const room = { width: stage.width - stageMargin, height: stage.height - stageMargin };
  useEffect(() => {
    if (stage.width > 0 && stage.height > 0) onRoom?.(room);
  }, [stage.width, stage.height]);
  const fit = fitScale(
    { width: doc.crop.width / doc.scale, height: doc.crop.height / doc.scale },
    room,
  );
  const zoom = resolveZoom(zoomMode, fit);
  // The step, set up once, reads the zoom of the latest render.
  const live = useRef({ zoomMode, fit });
  live.current = { zoomMode, fit };
  const step = useMemo(
    () => (factor: number) => setZoomMode(zoomBy(live.current.zoomMode, live.current.fit, factor)),
    [],
  );
  // The wheel's delta not yet a step, and the point a wheel zoom keeps under the pointer: the
  // pointer's place in the window and its share of the canvas's width and height.
  const wheelPending = useRef(0);
  const anchor = useRef<{ x: number; y: number; fx: number; fy: number } | null>(null);
  useLayoutEffect(() => {
    const held = anchor.current;
    anchor.current = null;
    const canvas = stageRef.current?.querySelector("canvas");
    if (held === null || !canvas || stageRef.current === null) return;
    const box = canvas.getBoundingClientRect();
    stageRef.current.scrollLeft += box.left + held.fx * box.width - held.x;
    stageRef.current.scrollTop += box.top + held.fy * box.height - held.y;
  }, [zoom]);
  return {
    stageRef,
    measured: stage.width > 0 && stage.height > 0,
    zoom,
    viewScale: zoom / doc.scale,
    setZoom: setZoomMode,
    zoomBy: step,
    onWheel: (event: WheelEvent) => {
      if (!event.ctrlKey && !systemKeyHeld(event)) return;
      event.preventDefault();
      const { steps, pending } = wheelSteps(wheelPending.current, event.deltaY);
      wheelPending.current = pending;
      const canvas = stageRef.current?.querySelector("canvas");
      const { zoomMode: mode, fit: fitted } = live.current;
      const factor = zoomStep ** steps;
      // At a limit the zoom stays, and so does the view.
      if (!canvas || zoomBy(mode, fitted, factor) === resolveZoom(mode, fitted)) return;
      const box = canvas.getBoundingClientRect();
      anchor.current = {
        x: event.clientX,
        y: event.clientY,
        fx: (event.clientX - box.left) / box.width,
        fy: (event.clientY - box.top) / box.height,
      };
      step(factor);
    },
    toggleZoom: () => setZoomMode(zoomMode === "fit" ? 1 : "fit"),
  };
}
