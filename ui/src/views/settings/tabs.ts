// The settings window's tabs and the first one, chosen by the page address's query.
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
