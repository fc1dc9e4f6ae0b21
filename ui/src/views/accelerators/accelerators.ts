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

// The prefix of every hotkey the program cannot use.
export const refusedPrefix = "Kürzel nicht verfügbar: ";

// A registration failure "{accelerator}: {reason}" in its two parts. Accelerators hold no ": ",
// so the first one ends it; a text without one is all reason.
export function splitRefusal(text: string): { accelerator: string; reason: string } {
  const at = text.indexOf(": ");
  return at < 0
    ? { accelerator: "", reason: text }
    : { accelerator: text.slice(0, at), reason: text.slice(at + 2) };
}

// A failure as the user reads it: the accelerator in the words the page shows.
export function refusalLine(text: string): string {
  const { accelerator, reason } = splitRefusal(text);
  return accelerator === ""
    ? refusedPrefix + reason
    : `${refusedPrefix}${acceleratorLabel(accelerator)}: ${reason}`;
}

// Why the program could not bind this accelerator, or null when it could (or none is set).
export function refusalOf(accelerator: string | null, refused: readonly string[]): string | null {
  if (accelerator === null) return null;
  const found = refused.find((text) => splitRefusal(text).accelerator === accelerator);
  return found === undefined ? null : splitRefusal(found).reason;
}

// The first of `others` that names the same keys as `accelerator`, compared as the user reads
// them (CmdOrCtrl+Shift+1 and Control+Shift+Digit1 are one combination); null when none does.
export function sameKeysAs<K extends string>(
  accelerator: string,
  others: ReadonlyArray<readonly [K, string | null]>,
): K | null {
  const label = acceleratorLabel(accelerator, false);
  const found = others.find(
    ([, other]) => other !== null && acceleratorLabel(other, false) === label,
  );
  return found === undefined ? null : found[0];
}
