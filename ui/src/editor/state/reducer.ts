import { assertNever } from "../../base/assert";
import { integerRect, intersectRect } from "../geometry/rect";
import { duplicateId, updateMark, withMarkId } from "../model/marks";
import { pushHistory, stepBack, stepForward } from "../history/undo";
import { applyStyleToMark } from "../kinds/registry";
import { dropEmptyTexts, findMark, removeMark, replaceMark } from "../model/document";
import { moveMark } from "../model/geometry";
import type { EditorAction, EditorState } from "./state";

// Blanks, no-break space and every other Zs separator, the ASCII controls, U+2028/9 and U+FEFF.
const trailingSpace = /[\p{Zs}\t\n\v\f\r\u2028\u2029\ufeff]+$/u;

export function editorReducer(state: EditorState, action: EditorAction): EditorState {
  switch (action.type) {
    case "setTool":
      return {
        ...state,
        tool: action.tool,
        doc: dropEmptyTexts(state.doc),
        editingId: null,
        selectedId: null,
        selection: null,
      };
    case "setStyle": {
      const style = { ...state.style, ...definedFields(action.style) };
      const selected = findMark(state.doc, state.selectedId);
      if (selected === undefined) return { ...state, style };
      const doc = replaceMark(state.doc, selected.id, (m) => applyStyleToMark(m, action.style));
      return { ...pushHistory(state, doc), style };
    }
    case "commit": {
      const next = pushHistory(state, action.doc);
      return "selectedId" in action && action.selectedId !== undefined
        ? { ...next, selectedId: action.selectedId }
        : next;
    }
    case "beginDrag":
      return { ...state, dragBase: state.doc, dragPreviews: 0 };
    case "preview":
      return { ...state, doc: action.doc, dragPreviews: state.dragPreviews + 1 };
    case "endDrag": {
      if (state.dragBase === null || state.dragPreviews === 0) {
        return { ...state, dragBase: null, dragPreviews: 0 };
      }
      const recorded = pushHistory({ ...state, doc: state.dragBase }, state.doc);
      return { ...recorded, dragBase: null, dragPreviews: 0 };
    }
    case "undo": {
      const back = stepBack(state);
      return back === null ? state : { ...back, selectedId: null, editingId: null };
    }
    case "redo": {
      const forward = stepForward(state);
      return forward === null ? state : { ...forward, selectedId: null, editingId: null };
    }
    case "select":
      return { ...state, selectedId: action.id, selection: null };
    case "setSelection":
      return { ...state, selectedId: null, selection: action.rect };
    case "crop": {
      if (state.selection === null) return state;
      const overlap = intersectRect(state.selection, state.doc.crop);
      const crop = integerRect(overlap);
      const cleared = { ...state, selection: null };
      // An empty overlap on fractional edges would round out to a 1-pixel crop outside the
      // current one (and possibly outside the image); it crops nothing.
      if (overlap.width <= 0 || overlap.height <= 0 || crop.width < 1 || crop.height < 1)
        return cleared;
      return pushHistory(cleared, { ...state.doc, crop });
    }
    case "resetCrop":
      return pushHistory(state, {
        ...state.doc,
        crop: { x: 0, y: 0, width: state.doc.width, height: state.doc.height },
      });
    case "deleteSelected": {
      const selected = findMark(state.doc, state.selectedId);
      if (selected === undefined) return state;
      return {
        ...pushHistory(state, removeMark(state.doc, selected.id)),
        selectedId: null,
        editingId: null,
      };
    }
    case "duplicateSelected": {
      const selected = findMark(state.doc, state.selectedId);
      if (selected === undefined) return state;
      const id = duplicateId(state.doc, selected.id, state.past.length);
      const copy = withMarkId(moveMark(selected, action.offset, action.offset), id);
      const doc = { ...state.doc, marks: [...state.doc.marks, copy] };
      return { ...pushHistory(state, doc), selectedId: id };
    }
    case "nudge": {
      const selected = findMark(state.doc, state.selectedId);
      if (selected === undefined) return state;
      return pushHistory(
        state,
        replaceMark(state.doc, selected.id, (m) => moveMark(m, action.dx, action.dy)),
      );
    }
    case "startEditing":
      return { ...state, editingId: action.id, selectedId: action.id };
    case "finishEditing": {
      const edited = findMark(state.doc, state.editingId);
      if (edited === undefined) return { ...state, editingId: null };
      const text = action.text.replace(trailingSpace, "");
      if (text === "") {
        return {
          ...state,
          doc: removeMark(state.doc, edited.id),
          selectedId: null,
          editingId: null,
        };
      }
      const doc =
        edited.kind === "text" && edited.text !== text
          ? replaceMark(state.doc, edited.id, () => updateMark(edited, { text }))
          : state.doc;
      return { ...state, doc, selectedId: edited.id, editingId: null };
    }
    default:
      return assertNever(action);
  }
}

// A patch field given as undefined must not wipe the tool style.
function definedFields<T extends object>(patch: Partial<T>): Partial<T> {
  const out: Partial<T> = {};
  for (const key of Object.keys(patch) as (keyof T)[]) {
    if (patch[key] !== undefined) out[key] = patch[key];
  }
  return out;
}
