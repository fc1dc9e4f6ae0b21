// What `useShot` does, without Preact, so its ordering rules are tested in plain Node.
import type { KeptImage } from "../editor/render/kept-image";
import type { ShotInfo } from "../ipc/types";

export interface LoadedShot {
  image: HTMLImageElement;
  // The PNG bytes behind the image's object URL: the page's policy refuses fetch(blob:…), so
  // whoever needs the bytes again (the pinned image's copy) takes them from here.
  blob: Blob;
  info: ShotInfo;
}

// The editor's full image: decoded into a bitmap, which the canvas draws in a few
// milliseconds; a 4K image element's first drawing measured up to 450 ms in WebKitGTK. The
// bitmap is given back while the editor is hidden and decoded again from the PNG when shown.
export interface EditorImage {
  image: KeptImage;
  info: ShotInfo;
}

// The editor's shot: first a reduced look at it (`first`, drawn over the canvas's box) while
// the full image loads, then the full image (`loaded`). Both forms share `full`, which settles
// with the full image or its load's failure; whatever needs the real pixels waits for it.
export interface EditorShot {
  info: ShotInfo;
  first: HTMLImageElement | null;
  loaded: EditorImage | null;
  full: Promise<EditorImage>;
}

interface Size {
  width: number;
  height: number;
}

// The device pixels a new shot's canvas takes at fit zoom, given the stage's room for it (CSS
// pixels, the margins taken off) when an editor has been laid out, else the window's size.
export function firstLookBound(
  info: { width: number; height: number; scale: number },
  room: Size | null,
  viewport: Size,
  ratio: number,
): Size {
  if (room === null || !(room.width > 0 && room.height > 0)) {
    return { width: viewport.width * ratio, height: viewport.height * ratio };
  }
  const points = { width: info.width / info.scale, height: info.height / info.scale };
  const fit = fitScale(points, room);
  return { width: points.width * fit * ratio, height: points.height * fit * ratio };
}

// The whole factor that shrinks the shot to the bound or just below (device pixels), or 1 when
// it fits already or the bound is not known (a window not laid out yet).
export function reductionFactor(info: Size, bound: Size): number {
  if (!(bound.width > 0 && bound.height > 0) || info.width <= 0 || info.height <= 0) return 1;
  return Math.max(1, Math.ceil(Math.max(info.width / bound.width, info.height / bound.height)));
}

export interface ShotLoaderDeps<S> {
  // Hands back the shot to show first, or null.
  fetcher: () => Promise<ShotInfo | null>;
  // Subscribes to announced shots; null when the view shows only what the fetcher gives.
  subscribe: ((callback: (info: ShotInfo) => void) => Promise<() => void>) | null;
  // Loads and decodes one shot; on failure it has already released what it made. It may hand
  // an earlier, lesser form of the shot to `early` first, which is shown (or released) like a
  // finished load and then replaced by the final one.
  load: (info: ShotInfo, early: (shot: S) => void) => Promise<S>;
  release: (shot: S) => void;
  // Releases a shot that was on show and has just been replaced; by default at once. A view
  // still draws the old shot until it has rendered the new one, so it may wait for that.
  retire?: (shot: S) => void;
  show: (shot: S | null) => void;
  // Told true when a load starts while none ran, false when the last running one has settled
  // (shown, stale or failed).
  loading?: (loading: boolean) => void;
  log: (error: unknown) => void;
}

export class ShotLoader<S> {
  private mounted = true;
  private unsubscribe: (() => void) | null = null;
  private shown: S | null = null;
  // Loads are numbered as they start; a load finishing after a later-started one has been
  // shown is stale, so the view ends on the shot announced last.
  private started = 0;
  private shownTicket = 0;
  private running = 0;

  constructor(private readonly deps: ShotLoaderDeps<S>) {}

  // Subscribes first, then asks the fetcher, so a shot that becomes current in between is
  // announced rather than lost.
  async start(): Promise<void> {
    try {
      if (this.deps.subscribe) {
        const unsubscribe = await this.deps.subscribe((info) => void this.loadShot(info));
        if (!this.mounted) {
          unsubscribe();
          return;
        }
        this.unsubscribe = unsubscribe;
      }
      const info = await this.deps.fetcher();
      if (info && this.mounted) await this.loadShot(info);
    } catch (error) {
      this.deps.log(error);
    }
  }

  async loadShot(info: ShotInfo): Promise<void> {
    const ticket = ++this.started;
    if (this.running++ === 0) this.deps.loading?.(true);
    try {
      this.present(ticket, await this.deps.load(info, (early) => this.present(ticket, early)));
    } catch (error) {
      this.deps.log(error);
    } finally {
      if (--this.running === 0 && this.mounted) this.deps.loading?.(false);
    }
  }

  // An early and a final form share their load's ticket, so the final one replaces the early.
  private present(ticket: number, shot: S): void {
    if (!this.mounted || ticket < this.shownTicket) {
      this.deps.release(shot);
      return;
    }
    const previous = this.shown;
    this.shown = shot;
    this.shownTicket = ticket;
    this.deps.show(shot);
    if (previous !== null) (this.deps.retire ?? this.deps.release)(previous);
  }

  stop(): void {
    this.mounted = false;
    this.unsubscribe?.();
    this.unsubscribe = null;
    if (this.shown !== null) this.deps.release(this.shown);
    this.shown = null;
  }
}

// 1 when the content has no area; otherwise the largest scale up to 1 at which it fits.
export function fitScale(
  content: { width: number; height: number },
  available: { width: number; height: number },
): number {
  if (content.width <= 0 || content.height <= 0) return 1;
  return Math.min(1, available.width / content.width, available.height / content.height);
}
