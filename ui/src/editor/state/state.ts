import { defaultStyle, newDocument } from "../model/marks";
import type { UndoHistory } from "../history/undo";
import type { EditorDocument, Rect, ToolId, ToolStyle } from "../model/types";

// The editor's state for one shot: the undoable document (during a drag, the latest preview
// is `doc`), the running drag, the chosen tool and style, what is selected and edited.
export interface EditorState extends UndoHistory {
  // The document as it stood when the running drag began; null outside a drag.
  readonly dragBase: EditorDocument | null;
  // Counts previews since beginDrag: any preview, whatever its content, makes the drag a step.
  readonly dragPreviews: number;
  readonly editingId: string | null;
  readonly selectedId: string | null;
  // The marquee in image pixels of the whole image, not clipped to the crop.
  readonly selection: Rect | null;
  readonly style: ToolStyle;
  readonly tool: ToolId;
}

export function initialEditorState(doc: EditorDocument = newDocument(0, 0, 1)): EditorState {
  return {
    doc,
    dragBase: null,
    dragPreviews: 0,
    editingId: null,
    future: [],
    past: [],
    selectedId: null,
    selection: null,
    style: defaultStyle,
    tool: "select",
  };
}

export type EditorAction =
  | { readonly type: "setTool"; readonly tool: ToolId }
  | { readonly type: "setStyle"; readonly style: Partial<ToolStyle> }
  | { readonly type: "commit"; readonly doc: EditorDocument; readonly selectedId?: string | null }
  | { readonly type: "beginDrag" }
  | { readonly type: "preview"; readonly doc: EditorDocument }
  | { readonly type: "endDrag" }
  | { readonly type: "undo" }
  | { readonly type: "redo" }
  | { readonly type: "select"; readonly id: string | null }
  | { readonly type: "setSelection"; readonly rect: Rect | null }
  | { readonly type: "crop" }
  | { readonly type: "resetCrop" }
  | { readonly type: "deleteSelected" }
  | { readonly type: "duplicateSelected"; readonly offset: number }
  | { readonly type: "nudge"; readonly dx: number; readonly dy: number }
  | { readonly type: "startEditing"; readonly id: string }
  | { readonly type: "finishEditing"; readonly text: string };
