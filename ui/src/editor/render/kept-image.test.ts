import { describe, expect, it } from "vitest";
import { KeptImage } from "./kept-image";

// Bitmaps as the decoder hands them out, numbered; closing one marks it.
function bitmaps() {
  const made: { n: number; closed: boolean; close: () => void }[] = [];
  const bitmap = () => {
    const b = { n: made.length + 1, closed: false, close: () => (b.closed = true) };
    made.push(b);
    return b;
  };
  const pending: (() => void)[] = [];
  const decode = () =>
    new Promise<ImageBitmap>((resolve) =>
      pending.push(() => resolve(bitmap() as unknown as ImageBitmap)),
    );
  return {
    made,
    first: bitmap() as unknown as ImageBitmap,
    decode,
    finish: () => pending.shift()!(),
  };
}

const settled = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("KeptImage", () => {
  it("gives its bitmap back and decodes one again, once, for every caller waiting", async () => {
    const b = bitmaps();
    const kept = new KeptImage(new Blob(), b.first, b.decode);
    kept.release();
    expect(b.made[0]!.closed).toBe(true);
    expect(kept.current).toBeNull();
    const both = Promise.all([kept.acquire(), kept.use((bitmap) => bitmap)]);
    b.finish();
    const [, used] = await both;
    expect(kept.current).toBe(used);
    expect(b.made).toHaveLength(2);
    expect(b.made[1]!.closed).toBe(false);
  });

  it("keeps no bitmap whose decoding a release overtook, and closes it", async () => {
    const b = bitmaps();
    const kept = new KeptImage(new Blob(), b.first, b.decode);
    kept.release();
    const waiting = kept.acquire();
    kept.release();
    b.finish();
    await waiting;
    expect(kept.current).toBeNull();
    expect(b.made[1]!.closed).toBe(true);
  });

  it("closes a bitmap released during a use only when the use ends", async () => {
    const b = bitmaps();
    const kept = new KeptImage(new Blob(), b.first, b.decode);
    let finish!: () => void;
    const drawing = kept.use(
      (bitmap) => new Promise<ImageBitmap>((resolve) => (finish = () => resolve(bitmap))),
    );
    await settled();
    kept.release();
    expect(b.made[0]!.closed).toBe(false);
    finish();
    expect(await drawing).toBe(b.made[0]);
    expect(b.made[0]!.closed).toBe(true);
  });

  it("hands a use the bitmap a release overtook, and closes it after", async () => {
    const b = bitmaps();
    const kept = new KeptImage(new Blob(), b.first, b.decode);
    kept.release();
    const drawing = kept.use((bitmap) => {
      expect((bitmap as unknown as { closed: boolean }).closed).toBe(false);
      return bitmap;
    });
    kept.release();
    b.finish();
    expect(await drawing).toBe(b.made[1]);
    expect(kept.current).toBeNull();
    expect(b.made[1]!.closed).toBe(true);
  });
});
