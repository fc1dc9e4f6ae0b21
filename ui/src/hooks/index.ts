// Hooks and shared functions the views build on: the shot, the settings, an element's size.
export { loadShotImage, useElementSize, useSettings, useShot, type ElementSize } from "./hooks";
export { fitScale, type LoadedShot } from "./shot-loader";
