export * from "./commands";
export { listen } from "./events";
export { fitScale, type LoadedShot } from "./shot-loader";
export { loadShotImage, useElementSize, useSettings, useShot, type ElementSize } from "./hooks";
export { blobBytes, invoke, invokeWithParams } from "./transport";
export type * from "./types";
