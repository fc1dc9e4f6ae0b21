// View choice from the window label. Pure, so it is tested without a DOM.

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

export function routeView(label: string): ViewId {
  if (label.startsWith("overlay-")) return "overlay";
  if (label.startsWith("pin-")) return "pin";
  switch (label) {
    case "permission":
    case "recording-bar":
    case "recording-frame":
    case "settings":
    case "thumbnail":
    case "welcome":
      return label;
    default:
      return "editor";
  }
}
