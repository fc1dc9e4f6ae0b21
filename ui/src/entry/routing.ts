// View choice from the window label. Pure, so it is tested without a DOM. The labels come from
// the program's one table of window kinds, which the native side and the capability read too.
import { kinds } from "../../../config/windows.json";

export type ViewId =
  | "overlay"
  | "pin"
  | "permission"
  | "recording-bar"
  | "recording-frame"
  | "settings"
  | "thumbnail"
  | "welcome"
  | "editor";

// The label less a trailing hyphen and digits: overlay-0 → overlay, a-1-2 → a-1.
export function viewName(label: string): string {
  return label.replace(/-[0-9]+$/u, "");
}

// A numbered kind is named by its prefix less the hyphen, a plain one by its label.
const viewOf = (kind: { label: string; numbered: boolean }): ViewId =>
  (kind.numbered ? kind.label.slice(0, -1) : kind.label) as ViewId;

// Prefixes first (they include the hyphen), then whole labels; anything else is the editor.
const prefixes = kinds.filter((k) => k.numbered).map((k) => [k.label, viewOf(k)] as const);
const whole = new Map(kinds.filter((k) => !k.numbered).map((k) => [k.label, viewOf(k)]));

export function routeView(label: string): ViewId {
  for (const [prefix, view] of prefixes) if (label.startsWith(prefix)) return view;
  return whole.get(label) ?? "editor";
}
