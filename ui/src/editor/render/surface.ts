// The part of the 2D canvas context the renderer uses. The browser's CanvasRenderingContext2D
// and the Node canvas of the pixel tests both satisfy it, so one renderer serves screen, export
// and tests. ctx.filter is deliberately absent: WebKitGTK has no canvas filters.

// Anything drawImage accepts: an image, a canvas, a bitmap.
export type SurfaceImage = object;

export interface SurfaceCanvas {
  width: number;
  height: number;
}

export interface TextMetricsLike {
  readonly width: number;
}

export interface DrawingSurface {
  readonly canvas: SurfaceCanvas;

  fillStyle: string | object;
  strokeStyle: string | object;
  lineWidth: number;
  lineCap: string;
  lineJoin: string;
  lineDashOffset: number;
  font: string;
  textAlign: string;
  textBaseline: string;
  globalCompositeOperation: string;
  imageSmoothingEnabled: boolean;
  imageSmoothingQuality: string;
  shadowBlur: number;
  shadowColor: string;
  shadowOffsetX: number;
  shadowOffsetY: number;

  save(): void;
  restore(): void;
  setTransform(a: number, b: number, c: number, d: number, e: number, f: number): void;
  translate(x: number, y: number): void;
  rotate(angle: number): void;

  clearRect(x: number, y: number, w: number, h: number): void;
  fillRect(x: number, y: number, w: number, h: number): void;
  strokeRect(x: number, y: number, w: number, h: number): void;

  beginPath(): void;
  closePath(): void;
  moveTo(x: number, y: number): void;
  lineTo(x: number, y: number): void;
  quadraticCurveTo(cpx: number, cpy: number, x: number, y: number): void;
  arc(x: number, y: number, radius: number, startAngle: number, endAngle: number): void;
  ellipse(
    x: number,
    y: number,
    radiusX: number,
    radiusY: number,
    rotation: number,
    startAngle: number,
    endAngle: number,
  ): void;
  rect(x: number, y: number, w: number, h: number): void;
  roundRect(x: number, y: number, w: number, h: number, radii?: number): void;
  fill(fillRule?: "nonzero" | "evenodd"): void;
  stroke(): void;
  clip(fillRule?: "nonzero" | "evenodd"): void;
  setLineDash(segments: number[]): void;

  getImageData(x: number, y: number, w: number, h: number): { readonly data: Uint8ClampedArray };

  fillText(text: string, x: number, y: number): void;
  strokeText(text: string, x: number, y: number): void;
  measureText(text: string): TextMetricsLike;

  drawImage(image: SurfaceImage, dx: number, dy: number): void;
  drawImage(image: SurfaceImage, dx: number, dy: number, dw: number, dh: number): void;
  drawImage(
    image: SurfaceImage,
    sx: number,
    sy: number,
    sw: number,
    sh: number,
    dx: number,
    dy: number,
    dw: number,
    dh: number,
  ): void;
}

export interface SurfaceUse {
  readonly readOften?: boolean;
}

// Where offscreen surfaces come from and how they become PNG bytes: the web view's canvases on
// the page, a Node canvas in the pixel tests.
export interface SurfaceHost {
  // A transparent surface of whole-number size, or null when no 2D context can be had.
  // `readOften` asks for one whose pixels are read back often (kept in memory, not on the GPU).
  createSurface(width: number, height: number, use?: SurfaceUse): DrawingSurface | null;
  encodePng(surface: DrawingSurface): Promise<Uint8Array>;
}

// The conceal's one scratch surface, kept per host for the page's life.
const scratchByHost = new WeakMap<SurfaceHost, DrawingSurface>();

export function concealScratch(host: SurfaceHost): DrawingSurface | null {
  let scratch = scratchByHost.get(host);
  if (scratch === undefined) {
    const made = host.createSurface(1, 1);
    if (made === null) return null;
    scratch = made;
    scratchByHost.set(host, scratch);
  }
  return scratch;
}
