// The editor's toolbar: the crumb, then undo and redo, pin and recognition, save and copy, each
// a button of the action table.
import type { ComponentChildren } from "preact";
import { shortcutLabel } from "../../base/platform";
import { Button, DragRegion, IconButton, Kbd } from "../../controls";
import {
  actionTooltip,
  editorActions,
  type ActionButton,
  type EditorActionId,
} from "../../editor/keymap/actions";
import type { EditorState } from "../../editor/state/state";
import { PinIcon, RecognizeIcon, RedoIcon, UndoIcon } from "../../icons";

interface ToolbarProps {
  state: EditorState;
  run: (id: EditorActionId) => void;
}

function button(id: EditorActionId): ActionButton {
  const shown = editorActions[id].button;
  if (shown === undefined) throw new Error(`Aktion ${id} hat keinen Knopf`);
  return shown;
}

function ActionIcon({
  id,
  state,
  run,
  children,
}: ToolbarProps & { id: EditorActionId; children: ComponentChildren }) {
  const enabled = editorActions[id].enabled?.(state) ?? true;
  return (
    <IconButton tooltip={actionTooltip(button(id))} disabled={!enabled} onClick={() => run(id)}>
      {children}
    </IconButton>
  );
}

export function EditorToolbar(props: ToolbarProps) {
  const { run } = props;
  const save = button("save");
  const copy = button("copy-image");
  return (
    <DragRegion as="header" class="toolbar">
      <div class="crumb">
        <span>Tovrin</span>
        <span>/</span>
        <strong>Aufnahme</strong>
      </div>
      <DragRegion as="span" class="toolbar-spacer" />
      <ActionIcon id="undo" {...props}>
        <UndoIcon />
      </ActionIcon>
      <ActionIcon id="redo" {...props}>
        <RedoIcon />
      </ActionIcon>
      <span class="vsep" />
      <ActionIcon id="pin" {...props}>
        <PinIcon />
      </ActionIcon>
      <ActionIcon id="ocr" {...props}>
        <RecognizeIcon />
      </ActionIcon>
      <span class="vsep" />
      <Button variant="ghost" title={actionTooltip(save)} onClick={() => run("save")}>
        {save.label}
      </Button>
      <Button variant="primary" title={actionTooltip(copy)} onClick={() => run("copy-image")}>
        {copy.label} <Kbd>{shortcutLabel(copy.shortcut)}</Kbd>
      </Button>
    </DragRegion>
  );
}
