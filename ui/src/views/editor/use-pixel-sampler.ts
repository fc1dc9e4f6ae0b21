import { useEffect, useState } from "preact/hooks";
import { createPixelSampler, type PixelSampler } from "../../editor/render/sampler";
import type { ShotInfo } from "../../ipc";

// The sampler is built once the canvas has drawn the shot and that frame is on the screen, so
// nothing of it stands before the first frame. Without an image (none loaded, or given back
// while hidden) there is none.
export function usePixelSampler(
  image: ImageBitmap | null,
  info: ShotInfo,
  drawn: boolean,
): PixelSampler | null {
  const [sampler, setSampler] = useState<PixelSampler | null>(null);
  useEffect(() => {
    if (image === null || !drawn) return;
    let made: PixelSampler | null = null;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => {
        made = createPixelSampler(image, info.width, info.height);
        setSampler(made);
      }, 0);
    });
    // Another image, or none while hidden: this one's tiles go at once.
    return () => {
      cancelAnimationFrame(frame);
      if (timer !== null) clearTimeout(timer);
      made?.release();
      setSampler(null);
    };
  }, [image, drawn]);
  return sampler;
}
