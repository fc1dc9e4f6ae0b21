// The eleven tools in rail order with their key letters and German labels.
import type { ToolId } from "../model/types";

export interface ToolEntry {
  readonly tool: ToolId;
  readonly key: string;
  readonly label: string;
}

export const toolTable: readonly ToolEntry[] = [
  { tool: "select", key: "v", label: "Auswahl" },
  { tool: "arrow", key: "a", label: "Pfeil" },
  { tool: "text", key: "t", label: "Text" },
  { tool: "rect", key: "r", label: "Rechteck" },
  { tool: "oval", key: "o", label: "Oval" },
  { tool: "line", key: "l", label: "Linie" },
  { tool: "freehand", key: "d", label: "Freihand" },
  { tool: "highlight", key: "h", label: "Textmarker" },
  { tool: "conceal", key: "b", label: "Unkenntlich machen" },
  { tool: "spotlight", key: "s", label: "Spotlight" },
  { tool: "counter", key: "c", label: "Zähler" },
];

export function toolForKey(key: string): ToolEntry | undefined {
  const lower = key.toLowerCase();
  return toolTable.find((entry) => entry.key === lower);
}

export function toolEntry(tool: ToolId): ToolEntry {
  return toolTable.find((entry) => entry.tool === tool) ?? (toolTable[0] as ToolEntry);
}

export function toolTooltip(entry: ToolEntry): string {
  return `${entry.label} (${entry.key.toUpperCase()})`;
}
