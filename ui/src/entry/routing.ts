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

export const settingsTabs = ["general", "hotkeys", "t3", "updates", "advanced"] as const;
export type SettingsTab = (typeof settingsTabs)[number];

// The same id when it names a settings tab, else null.
export function validTab(tab: string | null | undefined): SettingsTab | null {
  return settingsTabs.find((known) => known === tab) ?? null;
}

// The settings window's first tab from the page address's query.
export function firstSettingsTab(search: string): SettingsTab {
  return validTab(new URLSearchParams(search).get("tab")) ?? "general";
}
