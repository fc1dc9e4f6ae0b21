// Accelerator strings: what a key press writes, and the short label a user reads. The page
// writes the held modifiers in the order Control, Alt, Shift, system key, then the physical
// key code (KeyA, Digit1, F5); stored accelerators may also end in a bare character.
import { isMac } from "../../base/platform";
import { systemKeyHeld } from "../../base/system-key";

// Codes that never become the key of an accelerator. WebKitGTK names Super OSLeft/OSRight.
export const modifierCodes: ReadonlySet<string> = new Set([
  "MetaLeft",
  "MetaRight",
  "OSLeft",
  "OSRight",
  "ShiftLeft",
  "ShiftRight",
  "AltLeft",
  "AltRight",
  "ControlLeft",
  "ControlRight",
  "CapsLock",
  "Fn",
]);

const modifierWords: Readonly<Record<string, string>> = {
  Alt: "Alt",
  Cmd: "Super",
  CmdOrCtrl: "Strg",
  Command: "Super",
  Control: "Strg",
  Ctrl: "Strg",
  Option: "Alt",
  Shift: "Umschalt",
  Super: "Super",
};
const wordOrder = ["Strg", "Alt", "Umschalt", "Super"];

const macModifierSymbols: Readonly<Record<string, string>> = {
  Alt: "⌥",
  Cmd: "⌘",
  CmdOrCtrl: "⌘",
  Command: "⌘",
  Control: "⌃",
  Ctrl: "⌃",
  Option: "⌥",
  Shift: "⇧",
  Super: "⌘",
};
const symbolOrder = ["⌃", "⌥", "⇧", "⌘"];

const keySymbols: Readonly<Record<string, string>> = {
  ArrowDown: "↓",
  ArrowLeft: "←",
  ArrowRight: "→",
  ArrowUp: "↑",
  Backquote: "`",
  Backslash: "\\",
  BracketLeft: "[",
  BracketRight: "]",
  Comma: ",",
  Enter: "↩",
  Equal: "=",
  Escape: "⎋",
  Minus: "-",
  Period: ".",
  Quote: "'",
  Semicolon: ";",
  Slash: "/",
  Space: "Leertaste",
  Tab: "⇥",
};

export interface KeyPress {
  readonly code: string;
  readonly ctrlKey: boolean;
  readonly altKey: boolean;
  readonly shiftKey: boolean;
  readonly metaKey: boolean;
}

export function isFunctionKey(code: string): boolean {
  return /^F[0-9]{1,2}$/u.test(code);
}

// The accelerator a key-down makes, or null: modifiers alone, and a plain key without a
// modifier (F1 to F24 aside), make none.
export function acceleratorFromEvent(event: KeyPress, mac: boolean = isMac): string | null {
  if (event.code === "" || modifierCodes.has(event.code)) return null;
  const parts: string[] = [];
  if (event.ctrlKey) parts.push("Control");
  if (event.altKey) parts.push("Alt");
  if (event.shiftKey) parts.push("Shift");
  if (systemKeyHeld(event)) parts.push(mac ? "CmdOrCtrl" : "Super");
  if (parts.length === 0 && !isFunctionKey(event.code)) return null;
  return [...parts, event.code].join("+");
}

export function keyLabel(key: string): string {
  const symbol = keySymbols[key];
  if (symbol !== undefined) return symbol;
  return key
    .replace(/^Key/u, "")
    .replace(/^Digit/u, "")
    .replace(/^Numpad/u, "Num ")
    .toUpperCase();
}

// Stable: words outside the order come first, in their written order.
function sortedBy(words: string[], order: string[]): string[] {
  const rank = (word: string) => order.indexOf(word);
  return words
    .map((word, index) => ({ word, index }))
    .sort((a, b) => rank(a.word) - rank(b.word) || a.index - b.index)
    .map(({ word }) => word);
}

export function acceleratorLabel(accelerator: string, mac: boolean = isMac): string {
  const parts = accelerator.split("+");
  const key = keyLabel(parts.pop() ?? "");
  if (mac) {
    const symbols = parts.map((name) => macModifierSymbols[name] ?? name);
    return [...sortedBy(symbols, symbolOrder), key].join("");
  }
  const words = [...new Set(parts.map((name) => modifierWords[name] ?? name))];
  return [...sortedBy(words, wordOrder), key].join("+");
}

export function recorderCaption(listening: boolean, value: string | null): string {
  if (listening) return "Kürzel drücken …";
  return value === null ? "Aufnehmen" : acceleratorLabel(value);
}
