// The eleven tools in rail order with their key letters and German labels.
import { markKinds } from "../kinds/registry";
import type { MarkKind, ToolId } from "../model/types";

export interface ToolEntry {
  readonly tool: ToolId;
  readonly key: string;
  readonly label: string;
}

// The select tool, then the tool of each mark kind.
export const toolTable: readonly ToolEntry[] = [
  { tool: "select", key: "v", label: "Auswahl" },
  ...(Object.keys(markKinds) as MarkKind[]).map((kind) => ({
    tool: kind,
    ...markKinds[kind].tool,
  })),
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
