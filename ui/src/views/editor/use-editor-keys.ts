// The editor's keys, the document's copy event and the `menu` event, wired to the action
// table for as long as the editor is mounted.
import { useEffect } from "preact/hooks";
import { isMac } from "../../base/platform";
import { systemKeyHeld } from "../../base/system-key";
import { findEditorAction, type EditorActionId } from "../../editor/keymap/actions";
import { editorKey, type KeyCommand } from "../../editor/keymap/keymap";
import type { EditorAction, EditorState } from "../../editor/state/state";
import type { EditorStore } from "../../editor/state/store";
import { onMenu } from "../../ipc/shell";
import { isTextEntry } from "./text-entry";

// What a key may start; each is set up once and reads the editor as it is when called.
export interface KeyTargets {
  readonly run: (id: EditorActionId) => void;
  readonly dispatch: (action: EditorAction) => void;
  readonly escape: () => void;
  readonly copyColor: () => void;
}

export function useEditorKeys(store: EditorStore, targets: KeyTargets): void {
  useEffect(() => {
    const perform = (command: KeyCommand) => {
      switch (command.type) {
        case "action":
          return targets.run(command.id);
        case "dispatch":
          return targets.dispatch(command.action);
        case "escape":
          return targets.escape();
        case "copyColor":
          return targets.copyColor();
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
      targets.run("copy-image");
    };
    const onMenuAction = (id: string) => {
      const action = findEditorAction(id);
      if (action !== undefined) targets.run(action);
    };
    window.addEventListener("keydown", onKey);
    document.addEventListener("copy", onCopy);
    let unsubscribe: (() => void) | null = null;
    let mounted = true;
    onMenu(onMenuAction).then(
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
}

function keyContext(now: EditorState) {
  return {
    mac: isMac,
    editing: now.editingId !== null,
    markSelected: now.selectedId !== null && now.doc.marks.some((m) => m.id === now.selectedId),
    marqueeShown: now.selection !== null,
    scale: now.doc.scale,
  };
}
