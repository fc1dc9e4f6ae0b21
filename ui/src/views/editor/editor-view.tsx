// The editor proper for one shot, laid out: toolbar, rail, options, the stage with canvas and
// text box, status bar. What it does lives in its controller.
import type { Settings } from "../../ipc";
import type { EditorShot } from "../../hooks";
import { AnnotationCanvas } from "./canvas";
import { useEditorController } from "./controller";
import { FirstLook } from "./first-look";
import { OptionsPanel, ToolRail } from "./rail";
import { StatusBar } from "./status-bar";
import { TextEditBox } from "./text-box";
import { EditorToolbar } from "./toolbar";

export function EditorView({
  shot,
  replacing = false,
  settings,
  onRoom,
}: {
  shot: EditorShot;
  // Another shot is on its way and may replace this one.
  replacing?: boolean;
  settings: Settings | null;
  // The stage's room for the canvas (CSS pixels), whenever it changes.
  onRoom?: (room: { width: number; height: number }) => void;
}) {
  const editor = useEditorController(shot, settings, onRoom, replacing);
  const { state, dispatch, viewScale, editing } = editor;
  const doc = state.doc;
  const loaded = shot.loaded;
  return (
    <div class="editor" data-shot-id={shot.info.id}>
      <EditorToolbar state={state} run={editor.run} />
      <div class="workspace">
        <ToolRail state={state} dispatch={dispatch} />
        <div class="options-col">
          <OptionsPanel state={state} dispatch={dispatch} />
        </div>
        <main class="stage" ref={editor.stageRef} onWheel={editor.onWheel}>
          <div class="canvas-wrap">
            {editor.measured && loaded === null && shot.first !== null && (
              <FirstLook
                image={shot.first}
                width={doc.crop.width * viewScale}
                height={doc.crop.height * viewScale}
              />
            )}
            {editor.measured && editor.image !== null && (
              <AnnotationCanvas
                image={editor.image}
                store={editor.store}
                state={state}
                viewScale={viewScale}
                pixels={editor.sampler}
                onCursorColor={editor.setCursor}
                openText={editor.openText}
                onNoSurface={editor.showToast}
                onDrawn={editor.onDrawn}
                bindFrame={editor.bindFrame}
              />
            )}
            {editor.measured && editing !== undefined && (
              <TextEditBox
                key={editing.id}
                mark={editing}
                crop={doc.crop}
                scale={doc.scale}
                viewScale={viewScale}
                bindText={editor.bindText}
                onFinish={(text) => editor.finishText(editing.id, text)}
              />
            )}
          </div>
          {editor.toast !== null && <div class="toast">{editor.toast}</div>}
        </main>
      </div>
      <StatusBar
        state={state}
        cursor={editor.cursor}
        format={editor.format}
        onFormat={editor.setFormat}
        unit={editor.unit}
        onUnit={editor.setUnit}
        zoom={editor.zoom}
        onZoomToggle={editor.toggleZoom}
      />
    </div>
  );
}
