// The editor of one shot, without its layout: the editor state, zoom, colour readout, size
// unit, toast and sampler, the actions of the action table, and their wiring to the keys, the
// document's copy event and the `menu` event.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { fireAndForget } from "../../base/fire";
import { isMac } from "../../base/platform";
import { systemKeyHeld } from "../../base/system-key";
import {
  findEditorAction,
  runEditorAction,
  type ActionContext,
  type EditorActionId,
  type EditorFlow,
} from "../../editor/keymap/actions";
import { editorKey, type KeyCommand } from "../../editor/keymap/keymap";
import { formatColor, type ColorFormat, type RgbColor } from "../../editor/model/colors";
import { newDocument } from "../../editor/model/marks";
import type { TextMark } from "../../editor/model/types";
import type { EditorAction, EditorState } from "../../editor/state/state";
import { createEditorStore, type EditorStore } from "../../editor/state/store";
import { useEditorState } from "../../editor/state/use-store";
import type { SizeUnit } from "../../editor/texts/texts";
import {
  resolveZoom,
  stageMargin,
  wheelFactor,
  zoomBy,
  type ZoomMode,
} from "../../editor/zoom/zoom";
import type { KeptImage } from "../../editor/render/kept-image";
import type { DrawnFrame } from "../../editor/render/layers";
import { fitScale, useElementSize, type EditorImage, type EditorShot } from "../../hooks";
import { copyText, onShotReady, runAction, type Settings } from "../../ipc";
import { onMenu } from "../../ipc/shell";
import * as flows from "./flows";
import { isTextEntry } from "./text-entry";
import { usePageVisible } from "./use-page-visible";
import { usePixelSampler } from "./use-pixel-sampler";
import { useToast } from "./use-toast";

type Size = { width: number; height: number };

const flowRuns: Readonly<Record<EditorFlow, (context: flows.FlowContext) => Promise<void>>> = {
  close: flows.closeEditor,
  copy: flows.copyAndClose,
  save: flows.saveImage,
  saveAs: flows.saveImageAs,
  pin: flows.pinDocument,
  recognize: flows.recognizeRegion,
};

// What the handlers, which are set up once, read: the values of the latest render. The shot
// is among them, so a flow always renders the image on show, not one released since.
interface Live {
  shot: EditorShot;
  settings: Settings | null;
  zoomMode: ZoomMode;
  fit: number;
  cursor: RgbColor | null;
  format: ColorFormat;
}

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
  const [zoomMode, setZoomMode] = useState<ZoomMode>("fit");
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
  const drawnFrame = useRef<DrawnFrame | null>(null);
  const stageRef = useRef<HTMLElement>(null);
  const stage = useElementSize(stageRef);
  const room = { width: stage.width - stageMargin, height: stage.height - stageMargin };
  useEffect(() => {
    if (stage.width > 0 && stage.height > 0) onRoom?.(room);
  }, [stage.width, stage.height]);

  const doc = state.doc;
  const fit = fitScale(
    { width: doc.crop.width / doc.scale, height: doc.crop.height / doc.scale },
    room,
  );
  const zoom = resolveZoom(zoomMode, fit);
  const format: ColorFormat = formatOverride ?? settings?.colorFormat ?? "hex";
  const live = useRef<Live>({ shot, settings, zoomMode, fit, cursor, format });
  live.current = { shot, settings, zoomMode, fit, cursor, format };

  const wiring = useMemo(() => {
    const dispatch = (action: EditorAction) => void store.dispatch(action);
    const flowContext: flows.FlowContext = {
      image: () => live.current.shot.full.then((full) => full.image.acquire()),
      doc: () => store.getState().doc,
      drawn: (image, doc) => drawnFrame.current?.({ doc, image, viewScale: 1 }) ?? null,
      shot: () => live.current.shot.info.id,
      selection: () => store.getState().selection,
      settings: () => live.current.settings,
      toast: showToast,
    };
    const context: ActionContext = {
      state: () => store.getState(),
      dispatch,
      flow: (flow) => void flowRuns[flow](flowContext),
      zoomBy: (factor) => setZoomMode(zoomBy(live.current.zoomMode, live.current.fit, factor)),
      setZoom: setZoomMode,
      native: (id) => fireAndForget(() => runAction(id))(),
    };
    const run = (id: EditorActionId) => runEditorAction(id, context);
    const copyCursorColor = () => {
      const { cursor: color, format: shown } = live.current;
      if (color === null) return;
      const text = formatColor(color, shown);
      copyText(text).then(
        () => showToast(`${text} kopiert`),
        (error: unknown) => console.error(error),
      );
    };
    const perform = (command: KeyCommand) => {
      switch (command.type) {
        case "action":
          return run(command.id);
        case "dispatch":
          return dispatch(command.action);
        case "escape":
          return void flows.escapeAndClose(flowContext);
        case "copyColor":
          return copyCursorColor();
      }
    };
    const onKey = (event: KeyboardEvent) => {
      const outcome = editorKey(
        {
          key: event.key,
          ctrl: event.ctrlKey,
          shift: event.shiftKey,
          alt: event.altKey,
          meta: systemKeyHeld(event),
          inTextArea: isTextEntry(event.target),
        },
        keyContext(store.getState()),
      );
      if (outcome.prevent) event.preventDefault();
      if (outcome.command !== null) perform(outcome.command);
    };
    const onCopy = (event: ClipboardEvent) => {
      if (store.getState().editingId !== null || isTextEntry(document.activeElement)) return;
      event.preventDefault();
      run("copy-image");
    };
    const onMenuAction = (id: string) => {
      const action = findEditorAction(id);
      if (action !== undefined) run(action);
    };
    return { dispatch, run, onKey, onCopy, onMenuAction, zoomBy: context.zoomBy };
  }, []);

  useEffect(() => {
    window.addEventListener("keydown", wiring.onKey);
    document.addEventListener("copy", wiring.onCopy);
    let unsubscribe: (() => void) | null = null;
    let mounted = true;
    onMenu(wiring.onMenuAction).then(
      (off) => (mounted ? (unsubscribe = off) : off()),
      (error: unknown) => console.error(error),
    );
    return () => {
      mounted = false;
      window.removeEventListener("keydown", wiring.onKey);
      document.removeEventListener("copy", wiring.onCopy);
      unsubscribe?.();
    };
  }, []);

  const editing = doc.marks.find(
    (mark): mark is TextMark => mark.kind === "text" && mark.id === state.editingId,
  );
  return {
    store,
    state,
    dispatch: wiring.dispatch,
    run: wiring.run,
    stageRef,
    // The bitmap the canvas draws; null while none is loaded or the window is hidden.
    image,
    measured: stage.width > 0 && stage.height > 0,
    zoom,
    viewScale: zoom / doc.scale,
    onWheel: (event: WheelEvent) => {
      if (!event.ctrlKey && !systemKeyHeld(event)) return;
      event.preventDefault();
      wiring.zoomBy(wheelFactor(event.deltaY));
    },
    toggleZoom: () => setZoomMode(zoomMode === "fit" ? 1 : "fit"),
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
    bindFrame: (frame: DrawnFrame | null) => (drawnFrame.current = frame),
    openText: () => openText.current?.() ?? null,
    // A box replaced by another text's box must not end the new edit.
    finishText: (id: string, text: string) => {
      if (store.getState().editingId === id) store.dispatch({ type: "finishEditing", text });
    },
  };
}

export type EditorController = ReturnType<typeof useEditorController>;

function keyContext(now: EditorState) {
  return {
    mac: isMac,
    editing: now.editingId !== null,
    markSelected: now.selectedId !== null && now.doc.marks.some((m) => m.id === now.selectedId),
    marqueeShown: now.selection !== null,
    scale: now.doc.scale,
  };
}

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
