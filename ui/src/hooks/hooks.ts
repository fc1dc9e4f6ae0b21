import type { RefObject } from "preact";
import { useEffect, useState } from "preact/hooks";
import { fetchCurrentShot, fetchShotPng, getSettings, onShotReady } from "../ipc/commands";
import { ShotLoader, type LoadedShot } from "./shot-loader";
import type { Settings, ShotInfo } from "../ipc/types";

// The shot's PNG behind an object URL, decoded before it is handed back so no view draws a
// half-loaded image. The caller owns the URL from then on.
export async function loadShotImage(info: ShotInfo): Promise<LoadedShot> {
  const blob = await fetchShotPng(info.id);
  const url = URL.createObjectURL(blob);
  try {
    const image = new Image();
    image.src = url;
    await image.decode();
    return { image, blob, info };
  } catch (error) {
    URL.revokeObjectURL(url);
    throw error;
  }
}

function releaseShot(shot: LoadedShot): void {
  URL.revokeObjectURL(shot.image.src);
}

// Without a fetcher: the current shot, then every shot `shot-ready` announces. With one: what
// it hands back, once.
export function useShot(fetcher?: () => Promise<ShotInfo | null>): LoadedShot | null {
  const [shot, setShot] = useState<LoadedShot | null>(null);
  useEffect(() => {
    const loader = new ShotLoader<LoadedShot>({
      fetcher: fetcher ?? fetchCurrentShot,
      subscribe: fetcher ? null : onShotReady,
      load: loadShotImage,
      release: releaseShot,
      show: setShot,
      log: (error) => console.error(error),
    });
    void loader.start();
    return () => loader.stop();
    // The fetcher is fixed for the view's life.
  }, []);
  return shot;
}

// The settings, read at mount and again whenever the window gains focus; null until the
// first read succeeds.
export function useSettings(): Settings | null {
  const [settings, setSettings] = useState<Settings | null>(null);
  useEffect(() => {
    let mounted = true;
    let started = 0;
    let shown = 0;
    const read = () => {
      const ticket = ++started;
      getSettings().then(
        (value) => {
          if (!mounted || ticket < shown) return;
          shown = ticket;
          setSettings(value);
        },
        (error: unknown) => console.error(error),
      );
    };
    read();
    window.addEventListener("focus", read);
    return () => {
      mounted = false;
      window.removeEventListener("focus", read);
    };
  }, []);
  return settings;
}

export interface ElementSize {
  width: number;
  height: number;
}

export function useElementSize(ref: RefObject<Element | null>): ElementSize {
  const [size, setSize] = useState<ElementSize>({ width: 0, height: 0 });
  useEffect(() => {
    const element = ref.current;
    if (!element) return;
    const observer = new ResizeObserver((entries) => {
      const entry = entries[entries.length - 1];
      if (entry) setSize({ width: entry.contentRect.width, height: entry.contentRect.height });
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [ref]);
  return size;
}
