// The editor's flows (copy, save, pin, recognise, close and the Escape export) over the shot
// on show, the editor's store and the canvas's last drawn frame.
import { useMemo, useRef } from "preact/hooks";
import type { EditorFlow } from "../../editor/keymap/actions";
import type { DrawnFrame } from "../../editor/render/layers";
import type { EditorStore } from "../../editor/state/store";
import type { EditorShot } from "../../hooks";
import type { Settings } from "../../ipc";
import * as flows from "./flows";

const flowRuns: Readonly<Record<EditorFlow, (context: flows.FlowContext) => Promise<void>>> = {
  close: flows.closeEditor,
  copy: flows.copyAndClose,
  save: flows.saveImage,
  saveAs: flows.saveImageAs,
  pin: flows.pinDocument,
  recognize: flows.recognizeRegion,
};

export function useEditorFlows(
  store: EditorStore,
  shot: EditorShot,
  settings: Settings | null,
  showToast: (text: string) => void,
) {
  // What the flows, set up once, read: the values of the latest render. The shot is among
  // them, so a flow always renders the image on show, not one released since.
  const live = useRef({ shot, settings });
  live.current = { shot, settings };
  const drawnFrame = useRef<DrawnFrame | null>(null);
  return useMemo(() => {
    const context: flows.FlowContext = {
      withImage: (work) => live.current.shot.full.then((full) => full.image.use(work)),
      doc: () => store.getState().doc,
      drawn: (image, doc) => drawnFrame.current?.({ doc, image, viewScale: 1 }) ?? null,
      shot: () => live.current.shot.info.id,
      selection: () => store.getState().selection,
      settings: () => live.current.settings,
      toast: showToast,
    };
    return {
      run: (flow: EditorFlow) => void flowRuns[flow](context),
      escape: () => void flows.escapeAndClose(context),
      bindFrame: (frame: DrawnFrame | null) => (drawnFrame.current = frame),
    };
  }, []);
}
