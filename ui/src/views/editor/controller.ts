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
import { copyText, runAction, type Settings } from "../../ipc";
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
  replacing = false,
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
  const image = useShownImage(shot.loaded, visible, replacing);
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
// decodes it again from the PNG, once the window has shown two frames and no other shot is on
// its way: a capture shows the window and announces its new shot, which replaces this one, so
// this one is decoded only when that load fails. A shot that arrives while the window is
// hidden keeps its bitmap and canvas: the window is about to show it, in its first frame.
function useShownImage(
  loaded: EditorImage | null,
  visible: boolean,
  replacing: boolean,
): ImageBitmap | null {
  const [, redraw] = useState(0);
  const kept = loaded?.image ?? null;
  const shown = useRef<KeptImage | null>(null);
  useEffect(() => {
    if (kept === null) return;
    if (!visible) {
      if (shown.current === kept) kept.release();
      return;
    }
    shown.current = kept;
    if (kept.current !== null || replacing) return;
    let live = true;
    let frame = requestAnimationFrame(() => {
      frame = requestAnimationFrame(() => {
        kept.acquire().then(
          () => live && redraw((n) => n + 1),
          (error: unknown) => console.error(error),
        );
      });
    });
    return () => {
      live = false;
      cancelAnimationFrame(frame);
    };
  }, [kept, visible, replacing]);
  // Hidden after it showed: the canvas goes in this render, before the effect closes the bitmap.
  const givenBack = !visible && kept !== null && shown.current === kept;
  return givenBack ? null : (kept?.current ?? null);
}
