// The editor's actions in one table: what each runs, the Ctrl keys that reach it on Windows and
// the toolbar button that shows it. The same ids serve the key map and the `menu` event.
import { shortcutLabel } from "../../base/platform";
import { duplicateOffsetPoints } from "../model/marks";
import type { EditorAction, EditorState } from "../state/state";
import { zoomStep, type ZoomMode } from "../zoom/zoom";

export const editorActionIds = [
  "close",
  "copy-image",
  "crop",
  "duplicate",
  "ocr",
  "pin",
  "redo",
  "reset-crop",
  "save",
  "save-as",
  "undo",
  "zoom-actual",
  "zoom-fit",
  "zoom-in",
  "zoom-out",
  "open-file",
  "load-clipboard",
  "settings",
] as const;
export type EditorActionId = (typeof editorActionIds)[number];

// Handed to the back end unchanged.
export type NativeActionId = "open-file" | "load-clipboard" | "settings";

export type EditorFlow = "close" | "copy" | "save" | "saveAs" | "pin" | "recognize";

// What a run may use. Every call reads the editor as it is at that moment.
export interface ActionContext {
  readonly state: () => EditorState;
  readonly dispatch: (action: EditorAction) => void;
  readonly flow: (flow: EditorFlow) => void;
  readonly zoomBy: (factor: number) => void;
  readonly setZoom: (mode: ZoomMode) => void;
  readonly native: (id: NativeActionId) => void;
}

export interface ActionButton {
  readonly label: string;
  // In macOS symbols; shown in the platform's wording.
  readonly shortcut: string;
  // Another key named in the tooltip after the shortcut.
  readonly also?: string;
}

export interface EditorActionSpec {
  // Lookup texts in the Ctrl-key table (`shortcutKeyText`), used on Windows only.
  readonly keys: readonly string[];
  readonly button?: ActionButton;
  // Whether the action's button can be pressed now; always when absent.
  readonly enabled?: (state: EditorState) => boolean;
  readonly run: (context: ActionContext) => void;
}

export const editorActions: Readonly<Record<EditorActionId, EditorActionSpec>> = {
  close: { keys: ["w"], run: (c) => c.flow("close") },
  "copy-image": {
    keys: ["⇧c"],
    button: { label: "Kopieren", shortcut: "⇧⌘C", also: "Esc" },
    run: (c) => c.flow("copy"),
  },
  crop: { keys: [], run: (c) => c.dispatch({ type: "crop" }) },
  duplicate: {
    keys: ["d"],
    // Twelve points aside.
    run: (c) =>
      c.dispatch({
        type: "duplicateSelected",
        offset: duplicateOffsetPoints * c.state().doc.scale,
      }),
  },
  ocr: {
    keys: ["⇧t"],
    button: { label: "Text erkennen", shortcut: "⇧⌘T" },
    run: (c) => c.flow("recognize"),
  },
  pin: { keys: ["p"], button: { label: "Anpinnen", shortcut: "⌘P" }, run: (c) => c.flow("pin") },
  redo: {
    keys: ["⇧z", "y"],
    button: { label: "Wiederholen", shortcut: "⇧⌘Z" },
    enabled: (state) => state.future.length > 0,
    run: (c) => c.dispatch({ type: "redo" }),
  },
  // Reached through the menu only.
  "reset-crop": { keys: [], run: (c) => c.dispatch({ type: "resetCrop" }) },
  save: { keys: ["s"], button: { label: "Sichern", shortcut: "⌘S" }, run: (c) => c.flow("save") },
  "save-as": { keys: ["⇧s"], run: (c) => c.flow("saveAs") },
  undo: {
    keys: ["z"],
    button: { label: "Widerrufen", shortcut: "⌘Z" },
    enabled: (state) => state.past.length > 0,
    run: (c) => c.dispatch({ type: "undo" }),
  },
  "zoom-actual": { keys: ["0"], run: (c) => c.setZoom(1) },
  "zoom-fit": { keys: ["1"], run: (c) => c.setZoom("fit") },
  "zoom-in": { keys: ["=", "+"], run: (c) => c.zoomBy(zoomStep) },
  "zoom-out": { keys: ["-"], run: (c) => c.zoomBy(1 / zoomStep) },
  "open-file": { keys: ["o"], run: (c) => c.native("open-file") },
  "load-clipboard": { keys: ["⇧v"], run: (c) => c.native("load-clipboard") },
  settings: { keys: [","], run: (c) => c.native("settings") },
};

// Looked up only while Ctrl is held and not on macOS; the key is the character typed, so on a
// US layout Ctrl+"+" arrives as "⇧+" and finds nothing.
export const editorShortcuts: ReadonlyMap<string, EditorActionId> = new Map(
  editorActionIds.flatMap((id) =>
    editorActions[id].keys.map((key): [string, EditorActionId] => [key, id]),
  ),
);

// The id a `menu` event names, or undefined for an id no table holds.
export function findEditorAction(id: string): EditorActionId | undefined {
  return editorActionIds.find((known) => known === id);
}

export function runEditorAction(id: EditorActionId, context: ActionContext): void {
  editorActions[id].run(context);
}

export function actionTooltip(button: ActionButton, mac?: boolean): string {
  const also = button.also === undefined ? "" : `, ${button.also}`;
  return `${button.label} (${shortcutLabel(button.shortcut, mac)}${also})`;
}
