import type { DrawingSurface, SurfaceHost } from "./surface";

// Offscreen surfaces of the web view: a detached canvas element, which WebKitGTK and Chromium
// both give a 2D context and toBlob.
export const browserHost: SurfaceHost = {
  createSurface(width, height, use) {
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    return canvas.getContext("2d", { willReadFrequently: use?.readOften ?? false });
  },
  encodePng(surface: DrawingSurface) {
    const canvas = surface.canvas as HTMLCanvasElement;
    return new Promise<Uint8Array>((resolve, reject) => {
      canvas.toBlob((blob) => {
        if (blob === null) {
          reject(new Error("PNG-Kodierung fehlgeschlagen"));
          return;
        }
        blob.arrayBuffer().then((buffer) => resolve(new Uint8Array(buffer)), reject);
      }, "image/png");
    });
  },
};
