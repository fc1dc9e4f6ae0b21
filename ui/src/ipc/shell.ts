// The shell's own facilities that views call directly: the current window's size, move and
// maximise, and the save-file dialog. Like the program's bindings, none of them catches.
import { listen } from "./events";
import { invoke } from "./transport";

export function setWindowSize(width: number, height: number): Promise<void> {
  return invoke<null>("plugin:window|set_size", { width, height }).then(() => undefined);
}

// The window follows the pointer until the button is released; the page sees no more moves.
export function startDragging(): Promise<void> {
  return invoke<null>("plugin:window|start_dragging").then(() => undefined);
}

export function toggleMaximize(): Promise<void> {
  return invoke<null>("plugin:window|internal_toggle_maximize").then(() => undefined);
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface SaveDialogOptions {
  defaultPath?: string;
  filters?: DialogFilter[];
}

// The chosen path, or null when the user cancelled.
export function saveDialog(options: SaveDialogOptions): Promise<string | null> {
  return invoke<string | null>("plugin:dialog|save", { options });
}

// Files dropped on this window's web view; the shell sends the event to the dropped-on page only.
export interface FileDropEvent {
  type: "drop";
  paths: string[];
}

export function onFileDrop(callback: (event: FileDropEvent) => void): Promise<() => void> {
  return listen<FileDropEvent>("file-drop", callback);
}

// A native menu item's editor action id.
export function onMenu(callback: (id: string) => void): Promise<() => void> {
  return listen<string>("menu", callback);
}

// The program's version from its build configuration ("0.4.0").
export function appVersion(): Promise<string> {
  return invoke<string>("plugin:app|version");
}

// An overlay's pointer and keys, taken by its window (its view is never shown) and sent to this
// page only: logical pixels of the window, buttons numbered as pointer events number them.
export type OverlayInput =
  | { kind: "down" | "up"; x: number; y: number; button: number }
  | { kind: "move"; x: number; y: number }
  | { kind: "key"; key: string };

export function onOverlayInput(callback: (input: OverlayInput) => void): Promise<() => void> {
  return listen<OverlayInput>("overlay-input", callback);
}

// This window gained (true) or lost (false) the focus; the shell sends it to this page only.
export function onFocusChanged(callback: (focused: boolean) => void): Promise<() => void> {
  return listen<boolean>("focus-changed", callback);
}
