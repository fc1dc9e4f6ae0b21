import type { RefObject } from "preact";
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { KeptImage } from "../editor/render/kept-image";
import {
  fetchCurrentShot,
  fetchShotPng,
  fetchShotReduced,
  getSettings,
  onShotReady,
  queryProgramStatus,
} from "../ipc/commands";
import {
  firstLookBound,
  reductionFactor,
  ShotLoader,
  type EditorImage,
  type EditorShot,
  type LoadedShot,
} from "./shot-loader";
import type { ProgramStatus, Settings, ShotInfo } from "../ipc/types";

// An image element showing the blob, decoded before it is handed back so no view draws a
// half-loaded image. The caller owns the object URL from then on.
async function decodedImage(blob: Blob): Promise<HTMLImageElement> {
  const url = URL.createObjectURL(blob);
  try {
    const image = new Image();
    image.src = url;
    await image.decode();
    return image;
  } catch (error) {
    URL.revokeObjectURL(url);
    throw error;
  }
}

// The shot's PNG behind an object URL, decoded.
export async function loadShotImage(info: ShotInfo): Promise<LoadedShot> {
  const blob = await fetchShotPng(info.id);
  return { image: await decodedImage(blob), blob, info };
}

function releaseShot(shot: LoadedShot): void {
  URL.revokeObjectURL(shot.image.src);
}

async function loadEditorImage(info: ShotInfo): Promise<EditorImage> {
  const png = await fetchShotPng(info.id);
  return { image: new KeptImage(png, await createImageBitmap(png)), info };
}

function deferredSignal(): { wait: Promise<void>; fire: () => void } {
  let fire!: () => void;
  const wait = new Promise<void>((resolve) => (fire = resolve));
  return { wait, fire };
}

// After the next frame has been painted: two animation frames, or a short time when none come.
function afterPaint(callback: () => void): void {
  let done = false;
  const once = () => {
    if (done) return;
    done = true;
    callback();
  };
  requestAnimationFrame(() => requestAnimationFrame(once));
  setTimeout(once, 200);
}

// A 4K PNG takes the better part of a second to arrive and decode, so the editor first shows
// the shot shrunk to about the window's size (a few tens of milliseconds to make, send and
// decode), and only then fetches the PNG. Without `firstLook` it fetches the PNG at once.
export async function loadEditorShot(
  info: ShotInfo,
  early: (shot: EditorShot) => void,
  room: { width: number; height: number } | null,
  firstLook = true,
): Promise<EditorShot> {
  const viewport = { width: window.innerWidth, height: window.innerHeight };
  const bound = firstLookBound(info, room, viewport, window.devicePixelRatio || 1);
  const factor = firstLook ? reductionFactor(info, bound) : 1;
  const reduced =
    factor > 1
      ? fetchShotReduced(info.id, factor).catch((error: unknown) => {
          console.error(error);
          return null;
        })
      : Promise.resolve(null);
  // The PNG's pieces would keep the page busy while it lays out and paints the first look:
  // it is asked for once that has been painted (or the window is hidden: no frames come).
  const shown = deferredSignal();
  const full = reduced
    .then((blob) => (blob === null ? null : shown.wait))
    .then(() => loadEditorImage(info));
  // Settled by the final form below; marked handled here so an early failure is no stray.
  full.catch(() => {});
  const blob = await reduced;
  if (blob !== null) {
    const first = await decodedImage(blob).catch((error: unknown) => {
      console.error(error);
      return null;
    });
    if (first !== null) early({ info, first, loaded: null, full });
  }
  afterPaint(shown.fire);
  return { info, first: null, loaded: await full, full };
}

function releaseEditorShot(shot: EditorShot): void {
  if (shot.first !== null) URL.revokeObjectURL(shot.first.src);
  shot.loaded?.image.release();
}

function useLoader<S>(
  fetcher: (() => Promise<ShotInfo | null>) | undefined,
  load: (info: ShotInfo, early: (shot: S) => void) => Promise<S>,
  release: (shot: S) => void,
): [S | null, boolean] {
  const [shot, setShot] = useState<S | null>(null);
  const [loading, setLoading] = useState(false);
  useEffect(() => {
    const loader = new ShotLoader<S>({
      fetcher: fetcher ?? fetchCurrentShot,
      subscribe: fetcher ? null : onShotReady,
      load,
      release,
      // The canvas draws the old shot until the new one is in its first frame.
      retire: (old) => afterPaint(() => release(old)),
      show: setShot,
      loading: setLoading,
      log: (error) => console.error(error),
    });
    void loader.start();
    return () => loader.stop();
    // The fetcher is fixed for the view's life.
  }, []);
  return [shot, loading];
}

// Without a fetcher: the current shot, then every shot `shot-ready` announces. With one: what
// it hands back, once.
export function useShot(fetcher?: () => Promise<ShotInfo | null>): LoadedShot | null {
  return useLoader(fetcher, loadShotImage, releaseShot)[0];
}

// The editor's: the current shot, then every announced one, each first reduced to the size it
// will be shown at (`room`: the stage's room for the canvas, when known), then whole. The shot
// on show announced again gets no first look: its view stays, canvas and all, until the new
// copy is in. `loading`: a shot is on its way, which may replace the one on show.
export function useEditorShot(room: () => { width: number; height: number } | null): {
  shot: EditorShot | null;
  loading: boolean;
} {
  const shownId = useRef<number | null>(null);
  const [shot, loading] = useLoader(
    undefined,
    (info, early) => loadEditorShot(info, early, room(), info.id !== shownId.current),
    releaseEditorShot,
  );
  shownId.current = shot?.info.id ?? null;
  return { shot, loading };
}

// A read of the back end at mount and again whenever the window gains focus; null until the
// first read succeeds. A late answer never replaces a newer one.
function useFocusedRead<T>(read: () => Promise<T>): T | null {
  const [value, setValue] = useState<T | null>(null);
  useEffect(() => {
    let mounted = true;
    let started = 0;
    let shown = 0;
    const again = () => {
      const ticket = ++started;
      read().then(
        (answer) => {
          if (!mounted || ticket < shown) return;
          shown = ticket;
          setValue(answer);
        },
        (error: unknown) => console.error(error),
      );
    };
    again();
    window.addEventListener("focus", again);
    return () => {
      mounted = false;
      window.removeEventListener("focus", again);
    };
  }, [read]);
  return value;
}

// The settings, read at mount and on every focus.
export function useSettings(): Settings | null {
  return useFocusedRead(getSettings);
}

// What the program meets on this desktop (refused hotkeys, tray, update road), read at mount
// and on every focus.
export function useProgramStatus(): ProgramStatus | null {
  return useFocusedRead(queryProgramStatus);
}

export interface ElementSize {
  width: number;
  height: number;
}

// The content box as the resize observer reports it, read at once.
function contentSize(element: Element): ElementSize {
  const box = element.getBoundingClientRect();
  const style = getComputedStyle(element);
  const px = (value: string) => parseFloat(value) || 0;
  return {
    width: Math.max(
      0,
      box.width -
        px(style.paddingLeft) -
        px(style.paddingRight) -
        px(style.borderLeftWidth) -
        px(style.borderRightWidth),
    ),
    height: Math.max(
      0,
      box.height -
        px(style.paddingTop) -
        px(style.paddingBottom) -
        px(style.borderTopWidth) -
        px(style.borderBottomWidth),
    ),
  };
}

// Measured once before the first paint, not only when the observer first reports (one frame
// later): a view that waits for the size, like the editor's canvas, shows in its first frame.
export function useElementSize(ref: RefObject<Element | null>): ElementSize {
  const [size, setSize] = useState<ElementSize>({ width: 0, height: 0 });
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    const update = (next: ElementSize) =>
      setSize((now) => (now.width === next.width && now.height === next.height ? now : next));
    update(contentSize(element));
    const observer = new ResizeObserver((entries) => {
      const entry = entries[entries.length - 1];
      if (entry) update({ width: entry.contentRect.width, height: entry.contentRect.height });
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [ref]);
  return size;
}
