import type { EditorDocument } from "../model/types";
import { editorReducer } from "./reducer";
import { initialEditorState, type EditorAction, type EditorState } from "./state";

export type Listener = (state: EditorState) => void;

// A synchronous holder of one EditorState. Pointer handlers read getState() right after they
// dispatch, so a press that issues select, beginDrag and preview sees each result at once;
// a hook's state would still be the one of the last render.
export interface EditorStore {
  getState(): EditorState;
  dispatch(action: EditorAction): EditorState;
  subscribe(listener: Listener): () => void;
}

export function createEditorStore(doc?: EditorDocument): EditorStore {
  let state = initialEditorState(doc);
  const listeners = new Set<Listener>();
  const notify = (): void => {
    for (const listener of [...listeners]) listener(state);
  };
  return {
    getState: () => state,
    dispatch(action) {
      const next = editorReducer(state, action);
      if (next !== state) {
        state = next;
        notify();
      }
      return state;
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
  };
}
