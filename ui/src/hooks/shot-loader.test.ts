import { describe, expect, it } from "vitest";
import { firstLookBound, fitScale, reductionFactor, ShotLoader } from "./shot-loader";
import type { ShotInfo } from "../ipc/types";

const info = (id: number): ShotInfo => ({ id, width: 4, height: 2, scale: 1 });

interface Deferred<T> {
  promise: Promise<T>;
  resolve: (value: T) => void;
  reject: (error: unknown) => void;
}

function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

// A loaded shot is a numbered URL, so releases can be counted per load.
// With `early`, every load first waits for its early gate and hands a "first:" URL to `early`.
function harness(
  options: { current?: ShotInfo | null; withEvents?: boolean; early?: boolean } = {},
) {
  let urls = 0;
  const live = new Set<string>();
  const shown: (string | null)[] = [];
  const busy: boolean[] = [];
  const logged: unknown[] = [];
  const pending = new Map<number, Deferred<void>[]>();
  const earlyPending = new Map<number, Deferred<void>[]>();
  let announce: ((info: ShotInfo) => void) | null = null;
  let unsubscribed = 0;
  const subscription = deferred<() => void>();
  const loader = new ShotLoader<string>({
    fetcher: async () => options.current ?? null,
    subscribe:
      options.withEvents === false
        ? null
        : (callback) => {
            announce = callback;
            return subscription.promise;
          },
    load: async (shot, early) => {
      if (options.early) {
        const first = deferred<void>();
        earlyPending.set(shot.id, [...(earlyPending.get(shot.id) ?? []), first]);
        await first.promise;
        const url = `first:${shot.id}#${++urls}`;
        live.add(url);
        early(url);
      }
      const gate = deferred<void>();
      pending.set(shot.id, [...(pending.get(shot.id) ?? []), gate]);
      await gate.promise;
      const url = `blob:${shot.id}#${++urls}`;
      live.add(url);
      return url;
    },
    release: (url) => {
      if (!live.delete(url)) throw new Error(`released twice: ${url}`);
    },
    show: (url) => shown.push(url),
    loading: (on) => busy.push(on),
    log: (error) => logged.push(error),
  });
  const subscribed = () => subscription.resolve(() => unsubscribed++);
  const finish = async (id: number, failure?: string) => {
    const gate = pending.get(id)?.shift();
    if (!gate) throw new Error(`no load of ${id} running`);
    if (failure === undefined) gate.resolve();
    else gate.reject(failure);
    await settle();
  };
  const finishEarly = async (id: number) => {
    const gate = earlyPending.get(id)?.shift();
    if (!gate) throw new Error(`no early form of ${id} pending`);
    gate.resolve();
    await settle();
  };
  return {
    loader,
    finishEarly,
    shown,
    busy,
    logged,
    live,
    subscribed,
    finish,
    announce: (shot: ShotInfo) => announce!(shot),
    unsubscribed: () => unsubscribed,
  };
}

describe("ShotLoader", () => {
  it("shows nothing without a current shot, then the first announced shot", async () => {
    const h = harness({ current: null });
    const started = h.loader.start();
    h.subscribed();
    await started;
    expect(h.shown).toEqual([]);
    h.announce(info(5));
    await h.finish(5);
    expect(h.shown).toEqual(["blob:5#1"]);
  });

  it("asks for the current shot only once the subscription is in place", async () => {
    const h = harness({ current: info(2) });
    void h.loader.start();
    await settle();
    h.announce(info(3));
    await h.finish(3);
    expect(h.shown).toEqual(["blob:3#1"]);
    h.subscribed();
    await settle();
    await h.finish(2);
    // The fetch started after the announcement, so it is the later load and wins.
    expect(h.shown).toEqual(["blob:3#1", "blob:2#2"]);
    expect([...h.live]).toEqual(["blob:2#2"]);
  });

  it("says a load runs from its start until the last one settles, shown or failed", async () => {
    const h = harness({ current: info(1) });
    void h.loader.start();
    h.subscribed();
    await settle();
    expect(h.busy).toEqual([true]);
    await h.finish(1);
    expect(h.busy).toEqual([true, false]);
    h.announce(info(7));
    h.announce(info(8));
    await h.finish(7, "Bild 7 ist nicht mehr vorhanden");
    expect(h.busy).toEqual([true, false, true]);
    await h.finish(8);
    expect(h.busy).toEqual([true, false, true, false]);
    expect(h.shown).toEqual(["blob:1#1", "blob:8#2"]);
  });

  it("keeps the previous image when a later load fails", async () => {
    const h = harness({ current: info(1) });
    void h.loader.start();
    h.subscribed();
    await settle();
    await h.finish(1);
    h.announce(info(7));
    await h.finish(7, "Bild 7 ist nicht mehr vorhanden");
    expect(h.shown).toEqual(["blob:1#1"]);
    expect(h.logged).toEqual(["Bild 7 ist nicht mehr vorhanden"]);
    expect([...h.live]).toEqual(["blob:1#1"]);
  });

  it("replaces a shot announced twice with its equal and keeps exactly one URL", async () => {
    const h = harness({ current: info(4) });
    void h.loader.start();
    h.subscribed();
    await settle();
    h.announce(info(4));
    await h.finish(4);
    await h.finish(4);
    expect(h.shown).toEqual(["blob:4#1", "blob:4#2"]);
    expect([...h.live]).toEqual(["blob:4#2"]);
  });

  it("ends on the shot announced last when loads finish out of order", async () => {
    const h = harness();
    void h.loader.start();
    h.subscribed();
    await settle();
    h.announce(info(1));
    h.announce(info(2));
    await h.finish(2);
    await h.finish(1);
    expect(h.shown).toEqual(["blob:2#1"]);
    expect([...h.live]).toEqual(["blob:2#1"]);
  });

  it("releases a load that completes after unmount and everything shown", async () => {
    const h = harness({ current: info(1) });
    void h.loader.start();
    h.subscribed();
    await settle();
    await h.finish(1);
    h.announce(info(2));
    h.loader.stop();
    await h.finish(2);
    expect(h.shown).toEqual(["blob:1#1"]);
    expect(h.live.size).toBe(0);
    expect(h.unsubscribed()).toBe(1);
  });

  it("unsubscribes at once when unmounted before the subscription was in place", async () => {
    const h = harness({ current: info(1) });
    const started = h.loader.start();
    h.loader.stop();
    h.subscribed();
    await started;
    expect(h.unsubscribed()).toBe(1);
    expect(h.shown).toEqual([]);
  });

  it("shows an early form first and replaces it with the final one", async () => {
    const h = harness({ current: info(5), early: true });
    void h.loader.start();
    h.subscribed();
    await settle();
    await h.finishEarly(5);
    expect(h.shown).toEqual(["first:5#1"]);
    await h.finish(5);
    expect(h.shown).toEqual(["first:5#1", "blob:5#2"]);
    expect([...h.live]).toEqual(["blob:5#2"]);
  });

  it("treats the early and final forms of an older load as stale once a later one shows", async () => {
    const h = harness({ early: true });
    void h.loader.start();
    h.subscribed();
    await settle();
    h.announce(info(1));
    h.announce(info(2));
    await h.finishEarly(2);
    await h.finishEarly(1);
    await h.finish(1);
    await h.finish(2);
    expect(h.shown).toEqual(["first:2#1", "blob:2#4"]);
    expect([...h.live]).toEqual(["blob:2#4"]);
  });

  it("keeps the early form when its final load fails, and releases both after unmount", async () => {
    const h = harness({ early: true });
    void h.loader.start();
    h.subscribed();
    await settle();
    h.announce(info(3));
    await h.finishEarly(3);
    await h.finish(3, "Bild 3 ist nicht mehr vorhanden");
    expect(h.shown).toEqual(["first:3#1"]);
    expect(h.logged).toEqual(["Bild 3 ist nicht mehr vorhanden"]);
    h.announce(info(4));
    await h.finishEarly(4);
    h.loader.stop();
    await h.finish(4);
    expect(h.shown).toEqual(["first:3#1", "first:4#2"]);
    expect(h.live.size).toBe(0);
  });

  it("with its own fetcher shows what it hands back and subscribes to nothing", async () => {
    const h = harness({ current: info(9), withEvents: false });
    void h.loader.start();
    await settle();
    await h.finish(9);
    expect(h.shown).toEqual(["blob:9#1"]);
  });

  it("retires the shot it replaces only after the new one is shown", async () => {
    const steps: string[] = [];
    let announce: ((shot: ShotInfo) => void) | null = null;
    const loader = new ShotLoader<string>({
      fetcher: async () => null,
      subscribe: async (callback) => {
        announce = callback;
        return () => {};
      },
      load: async (shot) => `blob:${shot.id}`,
      release: (url) => steps.push(`release ${url}`),
      retire: (url) => steps.push(`retire ${url}`),
      show: (url) => steps.push(`show ${url}`),
      log: (error) => steps.push(`error ${String(error)}`),
    });
    await loader.start();
    announce!(info(1));
    await settle();
    announce!(info(1));
    await settle();
    loader.stop();
    expect(steps).toEqual(["show blob:1", "show blob:1", "retire blob:1", "release blob:1"]);
  });
});

describe("fitScale", () => {
  it.each([
    [{ width: 0, height: 100 }, { width: 10, height: 10 }, 1],
    [{ width: 2000, height: 1000 }, { width: 1000, height: 1000 }, 0.5],
    [{ width: 1000, height: 2000 }, { width: 1000, height: 500 }, 0.25],
    [{ width: 10, height: 10 }, { width: 1000, height: 1000 }, 1],
  ])("%o in %o is %d", (content, available, scale) => {
    expect(fitScale(content, available)).toBe(scale);
  });
});

describe("the first look's size", () => {
  const room = { width: 724, height: 576 };
  const viewport = { width: 1100, height: 720 };
  it.each([
    // 4K at scale 1 in the default editor: shown 724 x 407, so 1/6 (640 x 360).
    [{ width: 3840, height: 2160, scale: 1 }, room, 1, { width: 724, height: 407.25 }, 6],
    // The same pixels at scale 2 on a 2x screen: 1920 x 1080 points, shown 1448 x 814.5 device.
    [{ width: 3840, height: 2160, scale: 2 }, room, 2, { width: 1448, height: 814.5 }, 3],
    // No editor laid out yet: the window's size in device pixels.
    [{ width: 3840, height: 2160, scale: 1 }, null, 1, { width: 1100, height: 720 }, 4],
    [
      { width: 3840, height: 2160, scale: 1 },
      { width: 0, height: 576 },
      2,
      { width: 2200, height: 1440 },
      2,
    ],
    // Never enlarged: a small shot is shown at its size and not reduced.
    [{ width: 400, height: 200, scale: 1 }, room, 1, { width: 400, height: 200 }, 1],
  ])("%o in %o at ratio %d is shown at %o, reduced by %d", (info, space, ratio, bound, factor) => {
    const shown = firstLookBound(info, space, viewport, ratio);
    expect(shown).toEqual(bound);
    expect(reductionFactor(info, shown)).toBe(factor);
  });

  it("reduces by 1 when the bound is unknown or the image empty", () => {
    expect(reductionFactor({ width: 3840, height: 2160 }, { width: 0, height: 0 })).toBe(1);
    expect(reductionFactor({ width: 0, height: 2160 }, { width: 100, height: 100 })).toBe(1);
    expect(reductionFactor({ width: 3840, height: 2160 }, { width: 1920, height: 1080 })).toBe(2);
    expect(reductionFactor({ width: 3841, height: 2160 }, { width: 1920, height: 1080 })).toBe(3);
  });
});
