import { useEffect, useState } from "preact/hooks";
import { createPixelSampler, type PixelSampler } from "../../editor/render/sampler";
import type { EditorImage } from "../../hooks";

// The read-back blocks the page for a quarter of a second on a 4K shot, so the sampler is built
// once the canvas has drawn the shot and that frame is on the screen.
export function usePixelSampler(shot: EditorImage | null, drawn: boolean): PixelSampler | null {
  const [sampler, setSampler] = useState<PixelSampler | null>(null);
  useEffect(() => {
    if (!drawn || shot === null) return;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => {
        setSampler(createPixelSampler(shot.image, shot.info.width, shot.info.height));
      }, 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      if (timer !== null) clearTimeout(timer);
    };
  }, [shot, drawn]);
  return sampler;
}
