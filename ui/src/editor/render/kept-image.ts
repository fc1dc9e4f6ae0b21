// The editor's full image as a bitmap that is given back while nothing shows it (a hidden
// window) and decoded again from the shot's PNG when it is wanted: a decoded shot is 4 bytes
// per pixel, its PNG a small part of that.
export class KeptImage {
  private bitmap: ImageBitmap | null;
  private decoding: Promise<ImageBitmap> | null = null;
  // Bumped by every release, so a decoding that a release overtook is not kept.
  private generation = 0;
  // Uses under way, and the bitmaps given back while they may still draw from them: those
  // are closed when the last use ends.
  private users = 0;
  private retired: ImageBitmap[] = [];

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

  // Decodes the bitmap again when it was given back; `current` holds it when this settles,
  // unless a release overtook the decoding.
  async acquire(): Promise<void> {
    if (this.bitmap === null) await this.decoded();
  }

  // Runs `work` on the bitmap, decoding it first when given back. A release meanwhile never
  // closes the bitmap under it: that waits until the work has ended.
  async use<T>(work: (bitmap: ImageBitmap) => T | Promise<T>): Promise<T> {
    this.users += 1;
    try {
      return await work(this.bitmap ?? (await this.decoded()));
    } finally {
      this.users -= 1;
      if (this.users === 0) {
        for (const bitmap of this.retired) bitmap.close();
        this.retired = [];
      }
    }
  }

  release(): void {
    this.generation += 1;
    this.decoding = null;
    if (this.bitmap !== null) this.retire(this.bitmap);
    this.bitmap = null;
  }

  // One decoding for every caller waiting. A bitmap whose decoding a release overtook is not
  // kept: it is closed, at once or after the uses waiting for it.
  private decoded(): Promise<ImageBitmap> {
    if (this.decoding === null) {
      const generation = this.generation;
      const decoding = this.decode(this.png).then((bitmap) => {
        if (this.decoding === decoding) this.decoding = null;
        if (generation === this.generation) this.bitmap = bitmap;
        else this.retire(bitmap);
        return bitmap;
      });
      decoding.catch(() => {
        if (this.decoding === decoding) this.decoding = null;
      });
      this.decoding = decoding;
    }
    return this.decoding;
  }

  private retire(bitmap: ImageBitmap): void {
    if (this.users > 0) this.retired.push(bitmap);
    else bitmap.close();
  }
}
