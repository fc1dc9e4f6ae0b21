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

describe("KeptImage", () => {
  it("gives its bitmap back and decodes one again, once, for every caller waiting", async () => {
    const b = bitmaps();
    const kept = new KeptImage(new Blob(), b.first, b.decode);
    kept.release();
    expect(b.made[0]!.closed).toBe(true);
    expect(kept.current).toBeNull();
    const both = Promise.all([kept.acquire(), kept.acquire()]);
    b.finish();
    const [one, two] = await both;
    expect(one).toBe(two);
    expect(kept.current).toBe(one);
    expect(b.made).toHaveLength(2);
  });

  it("keeps no bitmap whose decoding a release overtook, yet hands it to its caller", async () => {
    const b = bitmaps();
    const kept = new KeptImage(new Blob(), b.first, b.decode);
    kept.release();
    const waiting = kept.acquire();
    kept.release();
    b.finish();
    expect(await waiting).toBe(b.made[1]);
    expect(kept.current).toBeNull();
  });
});
