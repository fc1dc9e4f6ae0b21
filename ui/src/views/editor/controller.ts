// The editor of one shot, without its layout: the editor state, the colour readout, size unit,
// toast and sampler, and the actions of the action table, run through the zoom, flow and key
// hooks beside it.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { fireAndForget } from "../../base/fire";
import {
  runEditorAction,
  type ActionContext,
  type EditorActionId,
} from "../../editor/keymap/actions";
import { formatColor, type ColorFormat, type RgbColor } from "../../editor/model/colors";
import { newDocument } from "../../editor/model/marks";
import type { TextMark } from "../../editor/model/types";
import type { EditorAction } from "../../editor/state/state";
import { createEditorStore, type EditorStore } from "../../editor/state/store";
import { useEditorState } from "../../editor/state/use-store";
import type { SizeUnit } from "../../editor/texts/texts";
import type { KeptImage } from "../../editor/render/kept-image";
import type { EditorImage, EditorShot } from "../../hooks";
import { copyText, onShotReady, runAction, type Settings } from "../../ipc";
import { useEditorFlows } from "./use-editor-flows";
import { useEditorKeys } from "./use-editor-keys";
import { useEditorZoom } from "./use-editor-zoom";
import { usePageVisible } from "./use-page-visible";
import { usePixelSampler } from "./use-pixel-sampler";
import { useToast } from "./use-toast";

type Size = { width: number; height: number };

export function useEditorController(
  shot: EditorShot,
  settings: Settings | null,
  onRoom?: (room: Size) => void,
) {
  const store: EditorStore = useMemo(
    () => createEditorStore(newDocument(shot.info.width, shot.info.height, shot.info.scale)),
    [],
  );
  const state = useEditorState(store);
  const [cursor, setCursor] = useState<RgbColor | null>(null);
  const [formatOverride, setFormat] = useState<ColorFormat | null>(null);
  const [unit, setUnit] = useState<SizeUnit>("pt");
  const [toast, showToast] = useToast();
  const [drawn, setDrawn] = useState(false);
  const visible = usePageVisible();
  const image = useShownImage(shot.loaded, visible);
  const sampler = usePixelSampler(image, shot.info, drawn);
  // A canvas drawn again after the window showed again makes the sampler anew.
  useEffect(() => {
    if (image === null) setDrawn(false);
  }, [image]);
  const openText = useRef<(() => string) | null>(null);
  const zoom = useEditorZoom(state.doc, onRoom);
  const flows = useEditorFlows(store, shot, settings, showToast);
  const format: ColorFormat = formatOverride ?? settings?.colorFormat ?? "hex";
  // What the handlers, which are set up once, read: the readout of the latest render.
  const readout = useRef({ cursor, format });
  readout.current = { cursor, format };

  const actions = useMemo(() => {
    const dispatch = (action: EditorAction) => void store.dispatch(action);
    const context: ActionContext = {
      state: () => store.getState(),
      dispatch,
      flow: flows.run,
      zoomBy: zoom.zoomBy,
      setZoom: zoom.setZoom,
      native: (id) => fireAndForget(() => runAction(id))(),
    };
    const copyColor = () => {
      const { cursor: color, format: shown } = readout.current;
      if (color === null) return;
      const text = formatColor(color, shown);
      copyText(text).then(
        () => showToast(`${text} kopiert`),
        (error: unknown) => console.error(error),
      );
    };
    const run = (id: EditorActionId) => runEditorAction(id, context);
    return { dispatch, run, escape: flows.escape, copyColor };
  }, []);
  useEditorKeys(store, actions);

  const editing = state.doc.marks.find(
    (mark): mark is TextMark => mark.kind === "text" && mark.id === state.editingId,
  );
  return {
    store,
    state,
    dispatch: actions.dispatch,
    run: actions.run,
    stageRef: zoom.stageRef,
    // The bitmap the canvas draws; null while none is loaded or the window is hidden.
    image,
    measured: zoom.measured,
    zoom: zoom.zoom,
    viewScale: zoom.viewScale,
    onWheel: zoom.onWheel,
    toggleZoom: zoom.toggleZoom,
    cursor,
    setCursor,
    format,
    setFormat,
    unit,
    setUnit,
    toast,
    showToast,
    sampler,
    onDrawn: () => setDrawn(true),
    editing,
    bindText: (read: (() => string) | null) => (openText.current = read),
    bindFrame: flows.bindFrame,
    openText: () => openText.current?.() ?? null,
    // A box replaced by another text's box must not end the new edit.
    finishText: (id: string, text: string) => {
      if (store.getState().editingId === id) store.dispatch({ type: "finishEditing", text });
    },
  };
}

export type EditorController = ReturnType<typeof useEditorController>;

// The shot's full image for the canvas. Hiding gives back a bitmap that was on show; showing
// decodes it again from the PNG. A shot that arrives while the window is hidden keeps its
// bitmap and canvas: the window is about to show it, in its first frame.
function useShownImage(loaded: EditorImage | null, visible: boolean): ImageBitmap | null {
  const [, redraw] = useState(0);
  const kept = loaded?.image ?? null;
  const shown = useRef<KeptImage | null>(null);
  // Shots announced so far, and when the window was hidden.
  const announced = useRef(0);
  const atHiding = useRef(0);
  useEffect(() => {
    let unsubscribe: (() => void) | null = null;
    let mounted = true;
    onShotReady(() => (announced.current += 1)).then(
      (off) => (mounted ? (unsubscribe = off) : off()),
      (error: unknown) => console.error(error),
    );
    return () => {
      mounted = false;
      unsubscribe?.();
    };
  }, []);
  useEffect(() => {
    if (kept === null) return;
    if (!visible) {
      atHiding.current = announced.current;
      if (shown.current === kept) kept.release();
      return;
    }
    shown.current = kept;
    if (kept.current !== null) return;
    // Decoded once the window has shown two frames. A capture shows the window and announces
    // its new shot, which replaces this one: then it waits a second, for that shot's load.
    let live = true;
    let frame = 0;
    let later: ReturnType<typeof setTimeout> | null = null;
    const decode = () =>
      kept.acquire().then(
        () => live && redraw((n) => n + 1),
        (error: unknown) => console.error(error),
      );
    frame = requestAnimationFrame(() => {
      frame = requestAnimationFrame(() => {
        if (announced.current === atHiding.current) void decode();
        else later = setTimeout(() => void decode(), 1000);
      });
    });
    return () => {
      live = false;
      cancelAnimationFrame(frame);
      if (later !== null) clearTimeout(later);
    };
  }, [kept, visible]);
  // Hidden after it showed: the canvas goes in this render, before the effect closes the bitmap.
  const givenBack = !visible && kept !== null && shown.current === kept;
  return givenBack ? null : (kept?.current ?? null);
}
