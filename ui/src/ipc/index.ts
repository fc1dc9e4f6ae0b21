export * from "./commands";
export { listen } from "./events";
export * from "./shell";
export { blobBytes, invoke, invokeWithParams } from "./transport";
export type * from "./types";
