// The editor's full image as a bitmap that is given back while nothing shows it (a hidden
// window) and decoded again from the shot's PNG when it is wanted: a decoded shot is 4 bytes
// per pixel, its PNG a small part of that.
export class KeptImage {
  private bitmap: ImageBitmap | null;
  private decoding: Promise<ImageBitmap> | null = null;
  // Bumped by every release, so a decoding that a release overtook is not kept.
  private generation = 0;

  constructor(
    private readonly png: Blob,
    bitmap: ImageBitmap,
    private readonly decode: (png: Blob) => Promise<ImageBitmap> = (png) => createImageBitmap(png),
  ) {
    this.bitmap = bitmap;
  }

  // The bitmap, or null while it is given back.
  get current(): ImageBitmap | null {
    return this.bitmap;
  }

  acquire(): Promise<ImageBitmap> {
    if (this.bitmap !== null) return Promise.resolve(this.bitmap);
    if (this.decoding === null) {
      const generation = this.generation;
      const decoding = this.decode(this.png).then((bitmap) => {
        if (this.decoding === decoding) this.decoding = null;
        if (generation === this.generation) this.bitmap = bitmap;
        return bitmap;
      });
      decoding.catch(() => {
        if (this.decoding === decoding) this.decoding = null;
      });
      this.decoding = decoding;
    }
    return this.decoding;
  }

  release(): void {
    this.generation += 1;
    this.decoding = null;
    this.bitmap?.close();
    this.bitmap = null;
  }
}
