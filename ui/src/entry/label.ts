// The hosting window's label. The shell sets it before any page script runs.
declare global {
  interface Window {
    __TOVRIN_LABEL__?: string;
  }
}

export function windowLabel(): string {
  return typeof window.__TOVRIN_LABEL__ === "string" ? window.__TOVRIN_LABEL__ : "";
}
