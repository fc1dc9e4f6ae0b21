// The editor's zoom: fit or a fixed factor of the crop in the stage's room, stepped by the
// action table and Ctrl+wheel, toggled from the status bar.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { systemKeyHeld } from "../../base/system-key";
import type { EditorDocument } from "../../editor/model/types";
import {
  resolveZoom,
  stageMargin,
  wheelFactor,
  zoomBy,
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
      step(wheelFactor(event.deltaY));
    },
    toggleZoom: () => setZoomMode(zoomMode === "fit" ? 1 : "fit"),
  };
}
