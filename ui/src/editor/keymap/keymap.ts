// The editor window's key map as a pure function of the key press and the editor's state.
import type { EditorAction } from "../state/state";
import { toolForKey } from "../tools/table";
import { editorShortcuts, type EditorActionId } from "./actions";

export const nudgeVectors: Readonly<Record<string, readonly [number, number]>> = {
  ArrowLeft: [-1, 0],
  ArrowRight: [1, 0],
  ArrowUp: [0, -1],
  ArrowDown: [0, 1],
};

export interface KeyPress {
  readonly key: string;
  readonly ctrl: boolean;
  readonly shift: boolean;
  readonly alt: boolean;
  // Meta or the system key (Super), as the page-wide tracker sees it.
  readonly meta: boolean;
  readonly inTextArea: boolean;
}

export interface KeyContext {
  readonly mac: boolean;
  readonly editing: boolean;
  readonly markSelected: boolean;
  readonly marqueeShown: boolean;
  readonly scale: number;
}

export type KeyCommand =
  | { readonly type: "action"; readonly id: EditorActionId }
  | { readonly type: "dispatch"; readonly action: EditorAction }
  | { readonly type: "escape" }
  | { readonly type: "copyColor" };

// What a key does; `prevent` says whether the key's default action is suppressed.
export interface KeyOutcome {
  readonly prevent: boolean;
  readonly command: KeyCommand | null;
}

const nothing: KeyOutcome = { prevent: false, command: null };

export function shortcutKeyText(key: string, shift: boolean): string {
  return (shift ? "⇧" : "") + key.toLowerCase();
}

export function editorKey(press: KeyPress, context: KeyContext): KeyOutcome {
  if (context.editing || press.inTextArea) return nothing;
  if (!context.mac && press.ctrl) {
    const id = editorShortcuts.get(shortcutKeyText(press.key, press.shift));
    if (id !== undefined) return { prevent: true, command: { type: "action", id } };
  }
  const vector = nudgeVectors[press.key];
  if (vector !== undefined) {
    if (!context.markSelected) return nothing;
    const step = (press.shift ? 10 : 1) * context.scale;
    const action: EditorAction = { type: "nudge", dx: vector[0] * step, dy: vector[1] * step };
    return { prevent: true, command: { type: "dispatch", action } };
  }
  switch (press.key) {
    case "Escape":
      return context.markSelected || context.marqueeShown
        ? { prevent: true, command: { type: "dispatch", action: { type: "select", id: null } } }
        : { prevent: true, command: { type: "escape" } };
    case "Tab":
      return { prevent: true, command: { type: "copyColor" } };
    case "Enter":
      // Enter that crops takes the key, so a toolbar button that kept the focus is not pressed.
      return {
        prevent: context.marqueeShown,
        command: { type: "dispatch", action: { type: "crop" } },
      };
    case "Backspace":
    case "Delete":
      return { prevent: false, command: { type: "dispatch", action: { type: "deleteSelected" } } };
  }
  if (press.meta || press.ctrl || press.alt) return nothing;
  const entry = toolForKey(press.key);
  if (entry === undefined) return nothing;
  return {
    prevent: false,
    command: { type: "dispatch", action: { type: "setTool", tool: entry.tool } },
  };
}
