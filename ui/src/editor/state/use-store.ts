import { useLayoutEffect, useState } from "preact/hooks";
import type { EditorState } from "./state";
import type { EditorStore } from "./store";

// Re-renders the component after every change of the store. Handlers must still read
// store.getState(): the value returned here is the state of the last render.
export function useEditorState(store: EditorStore): EditorState {
  const [state, setState] = useState(store.getState());
  useLayoutEffect(() => {
    setState(store.getState());
    return store.subscribe(setState);
  }, [store]);
  return state;
}
