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

export type PlatformName = "mac" | "linux" | "windows";

// The root element's `data-platform`, from the web view's user agent: the stylesheet gives only
// the Mac's toolbar room for its window buttons. WebKitGTK and Chromium on Linux name X11 or
// Linux; Android's browsers say Linux too, but no window of ours runs there.
export function platformName(userAgent: string = navigator.userAgent): PlatformName {
  if (userAgent.includes("Mac")) return "mac";
  if (/X11|Linux/u.test(userAgent)) return "linux";
  return "windows";
}
