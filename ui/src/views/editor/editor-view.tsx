// The editor proper for one shot: toolbar, rail, options, stage with canvas and text box,
// status bar; the keys, the copy event and the native menu run the editor's actions.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { fireAndForget } from "../../base/fire";
import { Button, DragRegion, IconButton, Kbd } from "../../controls";
import { editorKey, nativeActionIds, type EditorActionId } from "../../editor/commands/keys";
import type { SizeUnit } from "../../editor/commands/texts";
import {
  clampZoom,
  resolveZoom,
  stageMargin,
  wheelFactor,
  zoomBy,
  zoomStep,
  type ZoomMode,
} from "../../editor/commands/zoom";
import { formatColor, type ColorFormat, type RgbColor } from "../../editor/model/colors";
import { newDocument } from "../../editor/model/marks";
import { createPixelSampler, type PixelSampler } from "../../editor/render/sampler";
import type { EditorAction } from "../../editor/state/state";
import { createEditorStore } from "../../editor/state/store";
import { useEditorState } from "../../editor/state/use-store";
import { isMac, shortcutLabel } from "../../entry/platform";
import { systemKeyHeld } from "../../entry/system-key";
import { fitScale, useElementSize, type EditorImage, type EditorShot } from "../../hooks";
import { PinIcon, RecognizeIcon, RedoIcon, UndoIcon } from "../../icons";
import { copyText, runAction, type Settings } from "../../ipc";
import { onMenu } from "../../ipc/shell";
import { AnnotationCanvas } from "./canvas";
import { FirstLook } from "./first-look";
import {
  closeEditor,
  copyAndClose,
  escapeAndClose,
  pinDocument,
  recognizeRegion,
  saveImage,
  saveImageAs,
  type FlowContext,
} from "./flows";
import { OptionsPanel, ToolRail } from "./rail";
import { StatusBar } from "./status-bar";
import { TextEditBox } from "./text-box";

const toastTime = 3000;

function useToast(): [string | null, (text: string) => void] {
  const [toast, setToast] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (timer.current !== null) clearTimeout(timer.current);
    },
    [],
  );
  const show = (text: string) => {
    setToast(text);
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = setTimeout(() => setToast(null), toastTime);
  };
  return [toast, show];
}

// Built after the first frame: a 4K read-back would hold the first paint back by a quarter second.
// The read-back blocks the page for a quarter of a second on a 4K shot, so it waits until the
// canvas has drawn the shot once and that frame is on the screen.
function usePixelSampler(shot: EditorImage | null, drawn: boolean): PixelSampler | null {
  const [sampler, setSampler] = useState<PixelSampler | null>(null);
  useEffect(() => {
    if (!drawn || shot === null) return;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => {
        setSampler(createPixelSampler(shot.image, shot.info.width, shot.info.height));
      }, 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      if (timer !== null) clearTimeout(timer);
    };
  }, [shot, drawn]);
  return sampler;
}

function inTextArea(target: EventTarget | null): boolean {
  return target instanceof HTMLTextAreaElement || target instanceof HTMLInputElement;
}

export function EditorView({
  shot,
  settings,
  onRoom,
}: {
  shot: EditorShot;
  settings: Settings | null;
  // The stage's room for the canvas (CSS pixels), whenever it changes.
  onRoom?: (room: { width: number; height: number }) => void;
}) {
  const loaded = shot.loaded;
  const store = useMemo(
    () => createEditorStore(newDocument(shot.info.width, shot.info.height, shot.info.scale)),
    [],
  );
  const state = useEditorState(store);
  const dispatch = (action: EditorAction) => {
    store.dispatch(action);
  };
  const [zoomMode, setZoomMode] = useState<ZoomMode>("fit");
  const [cursor, setCursor] = useState<RgbColor | null>(null);
  const [formatOverride, setFormatOverride] = useState<ColorFormat | null>(null);
  const [unit, setUnit] = useState<SizeUnit>("pt");
  const [toast, showToast] = useToast();
  const stageRef = useRef<HTMLElement>(null);
  const stage = useElementSize(stageRef);
  const [drawn, setDrawn] = useState(false);
  const sampler = usePixelSampler(loaded, drawn);
  const openText = useRef<(() => string) | null>(null);

  useEffect(() => {
    if (stage.width > 0 && stage.height > 0) {
      onRoom?.({ width: stage.width - stageMargin, height: stage.height - stageMargin });
    }
  }, [stage.width, stage.height]);

  const doc = state.doc;
  const fit = fitScale(
    { width: doc.crop.width / doc.scale, height: doc.crop.height / doc.scale },
    { width: stage.width - stageMargin, height: stage.height - stageMargin },
  );
  const zoom = resolveZoom(zoomMode, fit);
  const viewScale = zoom / doc.scale;
  const format: ColorFormat = formatOverride ?? settings?.colorFormat ?? "hex";

  // Handlers registered once read everything current through this.
  const live = useRef({ zoom, fit, zoomMode, cursor, format, settings });
  live.current = { zoom, fit, zoomMode, cursor, format, settings };

  const flow: FlowContext = useMemo(
    () => ({
      image: () => shot.full.then((full) => full.image),
      doc: () => store.getState().doc,
      marquee: () => store.getState().selection,
      settings: () => live.current.settings,
      toast: showToast,
    }),
    [],
  );

  const zoomByFactor = (factor: number) =>
    setZoomMode(zoomBy(live.current.zoomMode, live.current.fit, factor));

  const copyCursorColor = () => {
    const color = live.current.cursor;
    if (color === null) return;
    const text = formatColor(color, live.current.format);
    copyText(text).then(
      () => showToast(`${text} kopiert`),
      (error: unknown) => console.error(error),
    );
  };

  const actions: Record<Exclude<EditorActionId, (typeof nativeActionIds)[number]>, () => void> = {
    close: () => void closeEditor(),
    "copy-image": () => void copyAndClose(flow),
    crop: () => dispatch({ type: "crop" }),
    duplicate: () =>
      dispatch({ type: "duplicateSelected", offset: 12 * store.getState().doc.scale }),
    ocr: () => void recognizeRegion(flow),
    pin: () => void pinDocument(flow),
    redo: () => dispatch({ type: "redo" }),
    "reset-crop": () => dispatch({ type: "resetCrop" }),
    save: () => void saveImage(flow),
    "save-as": () => void saveImageAs(flow),
    undo: () => dispatch({ type: "undo" }),
    "zoom-actual": () => setZoomMode(1),
    "zoom-fit": () => setZoomMode("fit"),
    "zoom-in": () => zoomByFactor(zoomStep),
    "zoom-out": () => zoomByFactor(1 / zoomStep),
  };
  const runEditorAction = (id: string) => {
    if ((nativeActionIds as readonly string[]).includes(id)) {
      fireAndForget(() => runAction(id as (typeof nativeActionIds)[number]))();
      return;
    }
    const handler = (actions as Record<string, (() => void) | undefined>)[id];
    handler?.();
  };
  const latestActions = useRef(runEditorAction);
  latestActions.current = runEditorAction;
  const latestCopyColor = useRef(copyCursorColor);
  latestCopyColor.current = copyCursorColor;

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const now = store.getState();
      const outcome = editorKey(
        {
          key: event.key,
          ctrl: event.ctrlKey,
          shift: event.shiftKey,
          alt: event.altKey,
          meta: systemKeyHeld(event),
          inTextArea: inTextArea(event.target),
        },
        {
          mac: isMac,
          editing: now.editingId !== null,
          markSelected:
            now.selectedId !== null && now.doc.marks.some((m) => m.id === now.selectedId),
          marqueeShown: now.selection !== null,
          scale: now.doc.scale,
        },
      );
      if (outcome.prevent) event.preventDefault();
      const command = outcome.command;
      if (command === null) return;
      switch (command.type) {
        case "action":
          return latestActions.current(command.id);
        case "dispatch":
          store.dispatch(command.action);
          return;
        case "escape":
          void escapeAndClose(flow);
          return;
        case "copyColor":
          return latestCopyColor.current();
      }
    };
    const onCopy = (event: ClipboardEvent) => {
      if (store.getState().editingId !== null || inTextArea(document.activeElement)) return;
      event.preventDefault();
      void copyAndClose(flow);
    };
    window.addEventListener("keydown", onKey);
    document.addEventListener("copy", onCopy);
    let unsubscribe: (() => void) | null = null;
    let mounted = true;
    onMenu((id) => latestActions.current(id)).then(
      (off) => (mounted ? (unsubscribe = off) : off()),
      (error: unknown) => console.error(error),
    );
    return () => {
      mounted = false;
      window.removeEventListener("keydown", onKey);
      document.removeEventListener("copy", onCopy);
      unsubscribe?.();
    };
  }, []);

  const onWheel = (event: WheelEvent) => {
    if (!event.ctrlKey && !systemKeyHeld(event)) return;
    event.preventDefault();
    zoomByFactor(wheelFactor(event.deltaY));
  };

  const editing =
    state.editingId === null ? undefined : doc.marks.find((m) => m.id === state.editingId);
  const measured = stage.width > 0 && stage.height > 0;

  return (
    <div class="editor" data-shot-id={shot.info.id}>
      <DragRegion as="header" class="toolbar">
        <div class="crumb">
          <span>Tovrin</span>
          <span>/</span>
          <strong>Aufnahme</strong>
        </div>
        <DragRegion as="span" class="toolbar-spacer" />
        <IconButton
          tooltip={`Widerrufen (${shortcutLabel("⌘Z")})`}
          disabled={state.past.length === 0}
          onClick={() => dispatch({ type: "undo" })}
        >
          <UndoIcon />
        </IconButton>
        <IconButton
          tooltip={`Wiederholen (${shortcutLabel("⇧⌘Z")})`}
          disabled={state.future.length === 0}
          onClick={() => dispatch({ type: "redo" })}
        >
          <RedoIcon />
        </IconButton>
        <span class="vsep" />
        <IconButton tooltip={`Anpinnen (${shortcutLabel("⌘P")})`} onClick={actions.pin}>
          <PinIcon />
        </IconButton>
        <IconButton tooltip={`Text erkennen (${shortcutLabel("⇧⌘T")})`} onClick={actions.ocr}>
          <RecognizeIcon />
        </IconButton>
        <span class="vsep" />
        <Button variant="ghost" title={`Sichern (${shortcutLabel("⌘S")})`} onClick={actions.save}>
          Sichern
        </Button>
        <Button
          variant="primary"
          title={`Kopieren (${shortcutLabel("⇧⌘C")}, Esc)`}
          onClick={actions["copy-image"]}
        >
          Kopieren <Kbd>{shortcutLabel("⇧⌘C")}</Kbd>
        </Button>
      </DragRegion>
      <div class="workspace">
        <ToolRail state={state} dispatch={dispatch} />
        <div class="options-col">
          <OptionsPanel state={state} dispatch={dispatch} />
        </div>
        <main class="stage" ref={stageRef} onWheel={onWheel}>
          <div class="canvas-wrap">
            {measured && loaded === null && shot.first !== null && (
              <FirstLook
                image={shot.first}
                width={(doc.crop.width * clampZoom(zoom)) / doc.scale}
                height={(doc.crop.height * clampZoom(zoom)) / doc.scale}
              />
            )}
            {measured && loaded !== null && (
              <AnnotationCanvas
                image={loaded.image}
                store={store}
                state={state}
                viewScale={clampZoom(zoom) / doc.scale}
                pixels={sampler}
                onCursorColor={setCursor}
                openText={() => openText.current?.() ?? null}
                onNoSurface={showToast}
                onDrawn={() => setDrawn(true)}
              />
            )}
            {measured && editing?.kind === "text" && (
              <TextEditBox
                key={editing.id}
                mark={editing}
                crop={doc.crop}
                scale={doc.scale}
                viewScale={viewScale}
                bindText={(read) => (openText.current = read)}
                onFinish={(text) => {
                  // A box replaced by another text's box must not end the new edit.
                  if (store.getState().editingId === editing.id) {
                    dispatch({ type: "finishEditing", text });
                  }
                }}
              />
            )}
          </div>
          {toast !== null && <div class="toast">{toast}</div>}
        </main>
      </div>
      <StatusBar
        state={state}
        cursor={cursor}
        format={format}
        onFormat={setFormatOverride}
        unit={unit}
        onUnit={setUnit}
        zoom={zoom}
        onZoomToggle={() => setZoomMode(zoomMode === "fit" ? 1 : "fit")}
      />
    </div>
  );
}
