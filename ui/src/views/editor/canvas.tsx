// The editor's drawing surface: shows the document through the renderer and turns pointer
// input into the gestures of editor/tools.
import type { TargetedPointerEvent } from "preact";
import { useEffect, useLayoutEffect, useMemo, useRef } from "preact/hooks";
import type { RgbColor } from "../../editor/model/colors";
import { newMarkId } from "../../editor/model/marks";
import type { Point } from "../../editor/model/types";
import { createFrameScheduler } from "../../editor/render/scheduler";
import { createLayerCache, type DrawnFrame } from "../../editor/render/layers";
import {
  createReducer,
  reducedImage,
  reductionFor,
  type Reducer,
} from "../../editor/render/reduced-view";
import type { PixelSampler } from "../../editor/render/sampler";
import { browserHost } from "../../editor/render/host";
import type { DrawingSurface, SurfaceImage } from "../../editor/render/surface";
import { surfaceUnavailable } from "../../editor/render/export";
import { textBoxLookup } from "../../editor/render/text-boxes";
import type { EditorDocument } from "../../editor/model/types";
import type { EditorState } from "../../editor/state/state";
import type { EditorStore } from "../../editor/state/store";
import { createClickCounter } from "../../editor/tools/clicks";
import { move, press, release, type DragOperation } from "../../editor/tools/gestures";
import { releaseControlFocus } from "./text-entry";

interface Reduced {
  readonly image: SurfaceImage;
  readonly reducer: Reducer;
  readonly copy: DrawingSurface;
}

const screenScale = (): number => window.devicePixelRatio || 1;

const toolCursor = (tool: string): string =>
  tool === "select" ? "default" : tool === "text" ? "text" : "crosshair";

export interface AnnotationCanvasProps {
  image: SurfaceImage;
  store: EditorStore;
  state: EditorState;
  viewScale: number;
  pixels: PixelSampler | null;
  onCursorColor: (color: RgbColor | null) => void;
  // The open text box's text, for storing it before another text opens.
  openText: () => string | null;
  onNoSurface: (text: string) => void;
  // After every drawing of the canvas.
  onDrawn?: () => void;
  // Offers export the frames drawn, while mounted.
  bindFrame?: (frame: DrawnFrame | null) => void;
}

export function AnnotationCanvas(props: AnnotationCanvasProps) {
  const { image, store, state, viewScale } = props;
  const doc = state.doc;
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const latest = useRef(props);
  latest.current = props;
  // The running drag and the pointer that drives it; other pointers never do.
  const drag = useRef<{ pointerId: number; operation: DragOperation } | null>(null);
  const clicks = useMemo(createClickCounter, []);
  const layers = useMemo(() => createLayerCache(), []);
  // A huge image's reduced copy for the zoom it was made for (see reduced-view.ts).
  const reduced = useRef<Reduced | null>(null);
  const dropReduced = () => {
    if (reduced.current !== null) reduced.current.copy.canvas.width = 0;
    reduced.current = null;
  };
  const reducedFor = (image: SurfaceImage, doc: EditorDocument, factor: number) => {
    const held = reduced.current;
    if (factor === 1 || held?.image !== image || held.reducer.factor !== factor) dropReduced();
    if (factor === 1 || reduced.current !== null) return reduced.current;
    const copy = reducedImage(image, doc.width, doc.height, factor, browserHost);
    if (copy !== null) reduced.current = { image, reducer: createReducer(factor), copy };
    return reduced.current;
  };

  const draw = () => {
    const canvas = canvasRef.current;
    if (canvas === null) return;
    const surface = canvas.getContext("2d") as DrawingSurface | null;
    if (surface === null) {
      latest.current.onNoSurface(surfaceUnavailable);
      return;
    }
    const now = latest.current.store.getState();
    const { image, viewScale } = latest.current;
    const ui = {
      editingId: now.editingId,
      selectedId: now.selectedId,
      selection: now.selection,
    };
    const factor = reductionFor(now.doc.crop, viewScale, screenScale());
    const view = reducedFor(image, now.doc, factor);
    if (factor !== 1 && view === null) {
      latest.current.onNoSurface(surfaceUnavailable);
      return;
    }
    layers.render(
      surface,
      view === null
        ? { doc: now.doc, image, ui, viewScale }
        : {
            doc: view.reducer.document(now.doc),
            image: view.copy.canvas,
            ui: view.reducer.ui(ui),
            viewScale: viewScale * factor,
          },
      now.dragBase !== null,
    );
    latest.current.onDrawn?.();
  };
  const scheduler = useMemo(() => createFrameScheduler(() => draw()), []);
  useEffect(() => () => scheduler.cancel(), []);
  useEffect(() => {
    const bind = latest.current.bindFrame;
    bind?.((input) => {
      const surface = canvasRef.current?.getContext("2d") as DrawingSurface | null | undefined;
      return surface ? layers.exportFrame(surface, input) : null;
    });
    return () => bind?.(null);
  }, []);
  // Unmounted (another shot, or the window hidden): the layers and the canvas's own pixels are
  // given back at once rather than whenever the element is collected. The element is taken
  // now: by the time an unmount's cleanup runs, the ref no longer names it.
  useEffect(() => {
    const canvas = canvasRef.current;
    return () => {
      layers.clear();
      dropReduced();
      if (canvas !== null) canvas.width = canvas.height = 0;
    };
  }, []);
  useEffect(() => {
    scheduler.request();
  }, [doc, image, state.editingId, state.selectedId, state.selection, viewScale]);

  const toDocument = (event: { clientX: number; clientY: number }): Point => {
    const canvas = canvasRef.current;
    const crop = store.getState().doc.crop;
    if (canvas === null) return { x: crop.x, y: crop.y };
    const box = canvas.getBoundingClientRect();
    return {
      x: crop.x + ((event.clientX - box.left) * crop.width) / box.width,
      y: crop.y + ((event.clientY - box.top) * crop.height) / box.height,
    };
  };

  const endDrag = () => {
    const finished = drag.current;
    drag.current = null;
    release(store, finished?.operation ?? null);
  };

  const onPointerDown = (event: TargetedPointerEvent<HTMLCanvasElement>) => {
    // No focus move and no text selection: an open text box keeps the focus.
    event.preventDefault();
    if (event.button !== 0) return;
    releaseControlFocus();
    // One drag at a time: a second pointer's press ends the first as its release would.
    if (drag.current !== null) endDrag();
    try {
      event.currentTarget.setPointerCapture(event.pointerId);
    } catch {
      // A pointer the browser does not know (a synthetic event) cannot be captured.
    }
    const count = clicks.press(event.pointerId, event.timeStamp, event.clientX, event.clientY);
    const now = latest.current;
    const operation = press(store, {
      point: toDocument(event),
      button: event.button,
      viewScale: now.viewScale,
      multiClick: count >= 2,
      textBoxes: textBoxLookup(store.getState().doc.scale),
      newId: () => newMarkId(),
      openText: () => now.openText() ?? "",
    });
    drag.current = operation === null ? null : { pointerId: event.pointerId, operation };
  };

  const onPointerMove = (event: TargetedPointerEvent<HTMLCanvasElement>) => {
    const q = toDocument(event);
    latest.current.onCursorColor(latest.current.pixels?.at(q.x, q.y) ?? null);
    const running = drag.current;
    if (running === null || running.pointerId !== event.pointerId) return;
    const operation = move(store, running.operation, q, event.shiftKey);
    drag.current = operation === null ? null : { pointerId: event.pointerId, operation };
  };

  const onPointerEnd = (event: TargetedPointerEvent<HTMLCanvasElement>) => {
    if (drag.current !== null && drag.current.pointerId !== event.pointerId) return;
    endDrag();
  };

  // The pixel buffer is sized here, not as attributes: resizing clears it, so the frame is
  // drawn whole in the same task, before the page paints. A redraw left to the next frame
  // showed an empty frame, and when a second change brought back the size last drawn before
  // it came, the layers saw nothing changed and left the canvas, and its export, empty.
  const factor = reductionFor(doc.crop, viewScale, screenScale());
  const width = Math.max(1, Math.round(doc.crop.width / factor));
  const height = Math.max(1, Math.round(doc.crop.height / factor));
  useLayoutEffect(() => {
    const canvas = canvasRef.current;
    if (canvas === null || (canvas.width === width && canvas.height === height)) return;
    canvas.width = width;
    canvas.height = height;
    layers.surfaceCleared();
    scheduler.cancel();
    draw();
  });
  return (
    <canvas
      ref={canvasRef}
      class="canvas"
      style={{
        width: `${doc.crop.width * viewScale}px`,
        height: `${doc.crop.height * viewScale}px`,
        cursor: toolCursor(state.tool),
      }}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerEnd}
      onPointerCancel={onPointerEnd}
      onPointerLeave={() => latest.current.onCursorColor(null)}
    />
  );
}
