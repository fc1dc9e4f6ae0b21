export const isMac: boolean =
  typeof navigator !== "undefined" && navigator.userAgent.includes("Mac");

const modifierLabels: ReadonlyArray<readonly [label: string, symbols: readonly string[]]> = [
  ["Strg", ["⌃", "⌘"]],
  ["Alt", ["⌥"]],
  ["Umschalt", ["⇧"]],
];

// A shortcut written with macOS symbols (⇧⌘Z) in the form this platform shows (Strg+Umschalt+Z).
export function shortcutLabel(text: string, mac: boolean = isMac): string {
  if (mac) return text;
  const key = text.replace(/[⌃⌘⌥⇧]/gu, "");
  const labels = modifierLabels
    .filter(([, symbols]) => symbols.some((symbol) => text.includes(symbol)))
    .map(([label]) => label);
  return labels.length === 0 ? text : [...labels, key].join("+");
}

// The root element's `data-platform`: the stylesheet tells the Mac's toolbar room for the
// window buttons from every other platform's.
export function platformName(mac: boolean = isMac): "mac" | "windows" {
  return mac ? "mac" : "windows";
}
