// Hooks and shared functions the views build on: the shot, the settings, an element's size.
export {
  loadEditorShot,
  loadShotImage,
  useEditorShot,
  useElementSize,
  useProgramStatus,
  useSettings,
  useShot,
  type ElementSize,
} from "./hooks";
export {
  firstLookBound,
  fitScale,
  reductionFactor,
  type EditorImage,
  type EditorShot,
  type LoadedShot,
} from "./shot-loader";
